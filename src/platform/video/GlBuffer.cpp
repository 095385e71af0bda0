#include "platform/video/GlBuffer.h"

#include <cstring>

#include "platform/video/Device.h"

namespace platform {

GlBuffer::GlBuffer(GlObjectKind kind, GLuint buffer, uint32_t length, bool dynamic)
    : GlObject(kind), buffer_(buffer), bytes_(length, 0), dynamic_(dynamic) {}

GlBuffer::~GlBuffer() { glDeleteBuffers(1, &buffer_); }

// Uploads go through the copy-write target, which no draw state uses, so the bound vertex
// array's element buffer stays as it was.
std::unique_ptr<GlBuffer> GlBuffer::Create(GlObjectKind kind, uint32_t length, uint32_t usage) {
  if (length == 0) return nullptr;
  const bool dynamic = (usage & kUsageDynamic) != 0;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
  glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return std::unique_ptr<GlBuffer>(new GlBuffer(kind, buffer, length, dynamic));
}

bool GlBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  const uint32_t length = Length();
  if (locked_ || offset > length || size > length - offset) return false;
  discard_ = dynamic_ && (flags & kLockDiscard) != 0;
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
  if (discard_) {
    // The copy in memory holds every byte, so the new storage takes all of it at once.
    glBufferData(GL_COPY_WRITE_BUFFER, Length(), bytes_.data(), GL_DYNAMIC_DRAW);
  } else {
    glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, bytes_.data() + lockOffset_);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return true;
}

void GlBuffer::ReadBack(void* out, uint32_t size) const {
  glBindBuffer(GL_COPY_READ_BUFFER, buffer_);
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size < Length() ? size : Length(), out);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

}  // namespace platform
