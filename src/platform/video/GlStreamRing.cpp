#include "platform/video/GlStreamRing.h"

#include <cstring>

namespace platform {

// The first storage goes through the copy-write target, which no draw state uses, so that
// making the ring of indices changes no vertex array's element buffer.
void GlStreamRing::Create(GLenum target, uint32_t capacity) {
  target_ = target;
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
  capacity_ = capacity;
  glBufferData(GL_COPY_WRITE_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  head_ = 0;
  renewals_ = 0;
}

void GlStreamRing::Destroy() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  capacity_ = head_ = 0;
}

void GlStreamRing::Renew(uint32_t capacity) {
  capacity_ = capacity;
  glBufferData(target_, capacity_, nullptr, GL_STREAM_DRAW);
  head_ = 0;
  ++renewals_;
}

uint32_t GlStreamRing::Write(const void* data, uint32_t bytes, uint32_t alignment) {
  glBindBuffer(target_, buffer_);
  const uint64_t mask = alignment - 1;
  uint64_t start = (static_cast<uint64_t>(head_) + mask) & ~mask;
  if (bytes > capacity_) {
    uint32_t grown = capacity_ > 0 ? capacity_ : 1;
    while (grown < bytes && grown < 0x80000000u) grown *= 2;
    if (grown < bytes) grown = bytes;
    Renew(grown);
    start = 0;
  } else if (start + bytes > capacity_) {
    Renew(capacity_);
    start = 0;
  }
  const auto offset = static_cast<uint32_t>(start);
  if (bytes != 0) {
    const GLbitfield access =
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    void* range = glMapBufferRange(target_, offset, bytes, access);
    if (range != nullptr) {
      std::memcpy(range, data, bytes);
      glUnmapBuffer(target_);
    } else {
      // A driver that cannot map the range still gets the data.
      glBufferSubData(target_, offset, bytes, data);
    }
  }
  head_ = offset + bytes;
  return offset;
}

}  // namespace platform
