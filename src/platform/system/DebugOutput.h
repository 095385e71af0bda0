#pragma once
// Debugger output: every text goes to stderr and, while one is installed, to a sink that tests
// read. Safe to call from any thread.
#include <string>
#include <vector>

namespace platform {

class DebugSink {
 public:
  virtual ~DebugSink() = default;
  virtual void Write(const char* text) = 0;
};

void OutputDebugString(const char* text);
// Null removes the sink. The caller keeps the sink alive while it is installed.
void SetDebugSink(DebugSink* sink);

// A sink that keeps every text, installed for its own lifetime.
class DebugCapture : public DebugSink {
 public:
  DebugCapture();
  ~DebugCapture() override;
  void Write(const char* text) override;
  std::vector<std::string> Texts() const;
  bool Contains(const std::string& part) const;

 private:
  std::vector<std::string> texts_;
};

}  // namespace platform
