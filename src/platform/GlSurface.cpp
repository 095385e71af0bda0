/*
 * Wraps one GL renderbuffer together with its format and size. Storage is allocated on creation
 * and again on every Resize, and the renderbuffer is deleted with the object.
 */
#include "platform/GlSurface.h"

namespace platform {

GlSurface::GlSurface(const GlFormat* format, GLuint renderbuffer)
    : GlObject(GlObjectKind::kSurface), format_(format), renderbuffer_(renderbuffer) {}

std::unique_ptr<GlSurface> GlSurface::CreateRenderbuffer(uint32_t width, uint32_t height,
                                                         uint32_t format) {
  const GlFormat* glFormat = GlFormatOf(format);
  // Checked before glGenRenderbuffers, so a rejected request never creates a GL object.
  if (glFormat == nullptr || width == 0 || height == 0) return nullptr;
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  std::unique_ptr<GlSurface> surface(new GlSurface(glFormat, renderbuffer));
  // Allocates storage right away, so a new surface never has a size of 0.
  surface->Resize(width, height);
  return surface;
}

GlSurface::~GlSurface() { glDeleteRenderbuffers(1, &renderbuffer_); }

void GlSurface::Resize(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, format_->internalFormat, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  // Unbinds afterwards, so later renderbuffer calls elsewhere do not change this surface by
  // accident.
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void GlSurface::Attach(GLenum colorAttachment) const {
  GLenum attachment = colorAttachment;
  // D24S8 goes to the combined depth-stencil point, D16 to the depth point, and colour formats to
  // the caller's attachment.
  if (IsDepth()) attachment = HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
}

}  // namespace platform
