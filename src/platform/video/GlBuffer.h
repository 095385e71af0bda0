#pragma once
// Vertex and index buffers of the OpenGL device. A buffer keeps a copy of its bytes in memory:
// Lock hands out that copy, Unlock sends the locked range to the GL buffer. A dynamic buffer
// locked with the discard flag gets fresh storage instead (the driver keeps the old one for
// draws still queued), so rewriting it never waits for those draws.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/GlObjectTable.h"

namespace platform {

class GlBuffer : public GlObject {
 public:
  // Null for a length of 0.
  static std::unique_ptr<GlBuffer> Create(GlObjectKind kind, uint32_t length, uint32_t usage);
  ~GlBuffer() override;

  // Offset 0 and size 0 lock the whole buffer; false when out of range or already locked.
  bool Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  bool Unlock();

  GLuint Name() const { return buffer_; }
  uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
  // Reads the GL buffer's bytes (for tests).
  void ReadBack(void* out, uint32_t size) const;

 private:
  GlBuffer(GlObjectKind kind, GLuint buffer, uint32_t length, bool dynamic);

  GLuint buffer_;
  std::vector<uint8_t> bytes_;
  bool dynamic_;
  bool locked_ = false;
  bool discard_ = false;
  uint32_t lockOffset_ = 0;
  uint32_t lockSize_ = 0;
};

}  // namespace platform
