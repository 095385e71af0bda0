/*
 * Every box is written to stderr and handed to the installed sink under one shared lock. Only when
 * interactive mode is on does an SDL error box follow, outside the lock, so a dialog that blocks
 * until closed does not hold up other callers. MessageBoxCapture installs itself as the sink for
 * its lifetime. It reads its Boxes under that same lock.
 */
#include "platform/system/MessageBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <mutex>

#include "platform/video/SdlVideo.h"

namespace platform {

namespace {

// A function-local static is built on first call, so the lock exists whenever any caller here
// reaches it.
std::mutex& BoxLock() {
  static std::mutex lock;
  return lock;
}

MessageBoxSink* installedSink = nullptr;
bool interactive = false;

}  // namespace

int32_t MessageBox(WindowHandle owner, const char* text, const char* title, uint32_t) {
  // A null title or text becomes an empty string, so neither fprintf nor SDL is handed a null
  // pointer.
  const char* shownTitle = title != nullptr ? title : "";
  const char* shownText = text != nullptr ? text : "";
  {
    std::lock_guard<std::mutex> hold(BoxLock());
    std::fprintf(stderr, "[%s]\n%s\n", shownTitle, shownText);
    std::fflush(stderr);
    if (installedSink != nullptr) installedSink->Show(shownTitle, shownText);
  }
  if (interactive) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, shownTitle, shownText, SdlWindowOf(owner));
  }
  // The style argument is ignored, and the result is kIdOk whether or not a box appeared.
  return kIdOk;
}

void SetMessageBoxSink(MessageBoxSink* sink) {
  std::lock_guard<std::mutex> hold(BoxLock());
  installedSink = sink;
}

void SetInteractiveMessageBoxes(bool value) { interactive = value; }

bool InteractiveMessageBoxes() { return interactive; }

MessageBoxCapture::MessageBoxCapture() { SetMessageBoxSink(this); }

MessageBoxCapture::~MessageBoxCapture() { SetMessageBoxSink(nullptr); }

// Called with the box lock held.
void MessageBoxCapture::Show(const char* title, const char* text) {
  boxes_.push_back(Box{title, text});
}

std::vector<MessageBoxCapture::Box> MessageBoxCapture::Boxes() const {
  std::lock_guard<std::mutex> hold(BoxLock());
  return boxes_;
}

}  // namespace platform
