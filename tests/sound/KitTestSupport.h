#pragma once
// Helpers of the sound tests: a kit heap over a test-owned work area and a capture of the kit's
// messages.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"

// Captures every kit message (formatted) while it lives.
class KitMessages {
 public:
  KitMessages() {
    Current() = this;
    platform::KitSetErrorCallback(Capture);
  }
  ~KitMessages() {
    platform::KitSetErrorCallback(nullptr);
    Current() = nullptr;
  }

  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  bool Has(const std::string& text) {
    for (const std::string& t : Texts()) {
      if (t == text) return true;
    }
    return false;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.clear();
  }

 private:
  static KitMessages*& Current() {
    static KitMessages* current = nullptr;
    return current;
  }
  static void Capture(const char* format, platform::KitArg a, platform::KitArg b) {
    char text[512];
    platform::KitFormat(text, sizeof text, format, a, b);
    if (KitMessages* self = Current()) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->texts_.push_back(text);
    }
  }

  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// A kit heap over its own work area.
class TestHeap {
 public:
  explicit TestHeap(size_t size = 4u << 20) : work_(size) {
    heap_ = platform::CriHeap::Create(work_.data(), work_.size());
  }
  ~TestHeap() { platform::CriHeap::Destroy(heap_); }
  platform::CriHeap* get() const { return heap_; }
  platform::CriHeap* operator->() const { return heap_; }

 private:
  std::vector<uint8_t> work_;
  platform::CriHeap* heap_;
};
