#pragma once
// A streaming buffer for data that changes from draw to draw (vertices and indices drawn from
// user memory): every write takes the next free range of the buffer, mapped
// without waiting for the driver, since no queued draw can read a range that was never written
// since the storage was last renewed. When a write no longer fits, the storage is renewed
// (orphaned: the driver keeps the old one for as long as queued draws read it) and writing
// starts over at its start. So a frame's writes cost a copy each and a renewal now and then,
// never a glBufferData of the whole buffer or a wait for the rasteriser per draw, and nothing
// is allocated on our side.
#include <epoxy/gl.h>

#include <cstdint>

namespace platform {

class GlStreamRing {
 public:
  // Makes the buffer with `capacity` bytes of storage, bound to `target` for writing.
  void Create(GLenum target, uint32_t capacity);
  void Destroy();

  // Copies `bytes` into a fresh range starting on `alignment` (a power of two) and returns the
  // range's offset; the buffer stays bound to the ring's target. A write larger than the
  // storage grows it to the next power of two.
  uint32_t Write(const void* data, uint32_t bytes, uint32_t alignment);

  GLuint Name() const { return buffer_; }
  uint32_t Capacity() const { return capacity_; }
  // How often the storage was renewed since Create (for tests and benchmarks).
  uint64_t Renewals() const { return renewals_; }

 private:
  void Renew(uint32_t capacity);

  GLenum target_ = GL_ARRAY_BUFFER;
  GLuint buffer_ = 0;
  uint32_t capacity_ = 0;
  uint32_t head_ = 0;
  uint64_t renewals_ = 0;
};

}  // namespace platform
