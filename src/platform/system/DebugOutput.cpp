#include "platform/system/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// One lock keeps lines from different threads whole and guards the sink pointer.
std::mutex& OutputLock() {
  static std::mutex lock;
  return lock;
}

DebugSink* installedSink = nullptr;

}  // namespace

void OutputDebugString(const char* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> hold(OutputLock());
  std::fputs(text, stderr);
  std::fflush(stderr);
  if (installedSink != nullptr) installedSink->Write(text);
}

void SetDebugSink(DebugSink* sink) {
  std::lock_guard<std::mutex> hold(OutputLock());
  installedSink = sink;
}

DebugCapture::DebugCapture() { SetDebugSink(this); }

DebugCapture::~DebugCapture() { SetDebugSink(nullptr); }

// Called with the output lock held.
void DebugCapture::Write(const char* text) { texts_.emplace_back(text); }

std::vector<std::string> DebugCapture::Texts() const {
  std::lock_guard<std::mutex> hold(OutputLock());
  return texts_;
}

bool DebugCapture::Contains(const std::string& part) const {
  for (const std::string& text : Texts()) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace platform
