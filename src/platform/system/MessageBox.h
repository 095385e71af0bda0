#pragma once
// Message boxes. Every box goes to stderr and, while one is installed, to a sink that tests read;
// it is shown on screen (and blocks until closed) only when the launcher has made boxes
// interactive, which it does for a windowed run with a display. Otherwise the call returns at
// once, as if the box had been closed with OK. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/Window.h"

namespace platform {

constexpr uint32_t kMbOk = 0;
constexpr int32_t kIdOk = 1;

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual void Show(const char* title, const char* text) = 0;
};

// Returns kIdOk. owner may be 0.
int32_t MessageBox(WindowHandle owner, const char* text, const char* title, uint32_t style);

// Null removes the sink; the caller keeps it alive while it is installed.
void SetMessageBoxSink(MessageBoxSink* sink);
void SetInteractiveMessageBoxes(bool interactive);
bool InteractiveMessageBoxes();

// A sink that keeps every box, installed for its own lifetime.
class MessageBoxCapture : public MessageBoxSink {
 public:
  struct Box {
    std::string title;
    std::string text;
  };
  MessageBoxCapture();
  ~MessageBoxCapture() override;
  void Show(const char* title, const char* text) override;
  std::vector<Box> Boxes() const;

 private:
  std::vector<Box> boxes_;
};

}  // namespace platform
