#include "platform/video/GlBuffer.h"

#include <cstring>

#include "platform/video/Device.h"

namespace platform {

GlBuffer::GlBuffer(GlObjectKind kind, GLuint buffer, uint32_t length)
    : GlObject(kind), buffer_(buffer), bytes_(length, 0) {}

GlBuffer::~GlBuffer() { glDeleteBuffers(1, &buffer_); }

// Uploads go through the copy-write target, which no draw state uses, so the bound vertex
// array's element buffer stays as it was.
std::unique_ptr<GlBuffer> GlBuffer::Create(GlObjectKind kind, uint32_t length, uint32_t usage) {
  if (length == 0) return nullptr;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
  glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr,
               (usage & kUsageDynamic) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return std::unique_ptr<GlBuffer>(new GlBuffer(kind, buffer, length));
}

bool GlBuffer::Lock(uint32_t offset, uint32_t size, void** data) {
  const uint32_t length = Length();
  if (locked_ || offset > length || size > length - offset) return false;
  lockOffset_ = offset;
  lockSize_ = size == 0 ? length - offset : size;
  locked_ = true;
  *data = bytes_.data() + offset;
  return true;
}

bool GlBuffer::Unlock() {
  if (!locked_) return false;
  locked_ = false;
  if (lockSize_ == 0) return true;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
  glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, bytes_.data() + lockOffset_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return true;
}

void GlBuffer::ReadBack(void* out, uint32_t size) const {
  glBindBuffer(GL_COPY_READ_BUFFER, buffer_);
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size < Length() ? size : Length(), out);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

}  // namespace platform
