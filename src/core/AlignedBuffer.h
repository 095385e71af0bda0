#pragma once
// A zero-filled 64-byte-aligned block owned for one scope (a record's payload while it is
// serialised or read); Data() is null when no memory was left.
#include <cstdint>
#include <cstring>

#include "core/AlignedAlloc.h"

class AlignedBuffer {
 public:
  explicit AlignedBuffer(int32_t size)
      : size_(size > 0 ? size : 0), data_(static_cast<uint8_t*>(AllocAligned64(size_))) {
    if (data_ != nullptr) std::memset(data_, 0, size_);
  }
  ~AlignedBuffer() { FreeAligned64(data_); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  uint8_t* Data() const { return data_; }
  int32_t Size() const { return size_; }

 private:
  int32_t size_;
  uint8_t* data_;
};
