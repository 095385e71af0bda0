#pragma once
// A command list over an exactly sized buffer (so the sanitizer sees any write past it), with a
// writer bound to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandWriter.h"

class TestList {
 public:
  TestList(uint32_t words, uint32_t entries)
      : bytes_(RenderCommandList::BufferBytes(words, entries)),
        buffer_(static_cast<uint8_t*>(std::aligned_alloc(64, RoundUp(bytes_)))) {
    std::memset(buffer_, 0xCD, RoundUp(bytes_));
    list.Init(buffer_, words, entries);
    writer.stateBlock = &state;
    writer.list = &list;
  }
  ~TestList() { std::free(buffer_); }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

  uint8_t* Buffer() const { return buffer_; }
  uint32_t Bytes() const { return bytes_; }
  uint32_t Offset(const void* p) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - buffer_);
  }

  RenderCommandList list;
  RenderWriterState state;
  RenderCommandWriter writer;

 private:
  static size_t RoundUp(size_t bytes) { return (bytes + 63) / 64 * 64; }
  uint32_t bytes_;
  uint8_t* buffer_;
};
