/*
 * Wraps one attachable surface: either a renderbuffer this object owns and can resize, or a level
 * of an existing texture that it only names. Attach picks the depth, depth-stencil or given colour
 * attachment from the format and uses whichever of the two backings the surface has.
 */
#include "platform/video/GlSurface.h"

namespace platform {

GlSurface::GlSurface(const GlFormat* format, GLuint renderbuffer)
    : GlObject(GlObjectKind::kSurface), format_(format), renderbuffer_(renderbuffer) {}

std::unique_ptr<GlSurface> GlSurface::CreateRenderbuffer(uint32_t width, uint32_t height,
                                                         uint32_t format) {
  const GlFormat* glFormat = GlFormatOf(format);
  // Rejects unknown formats, compressed formats (which cannot back a renderbuffer) and empty sizes
  // before any GL name is made.
  if (glFormat == nullptr || glFormat->Compressed() || width == 0 || height == 0) return nullptr;
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  std::unique_ptr<GlSurface> surface(new GlSurface(glFormat, renderbuffer));
  surface->Resize(width, height);
  return surface;
}

std::unique_ptr<GlSurface> GlSurface::CreateTextureLevel(const GlFormat* format, GLuint texture,
                                                         uint32_t level, uint32_t width,
                                                         uint32_t height, bool renderTarget) {
  // Renderbuffer 0 marks a texture-level surface, so Resize does nothing for it and the destructor
  // deletes no GL object.
  std::unique_ptr<GlSurface> surface(new GlSurface(format, 0));
  surface->texture_ = texture;
  surface->level_ = static_cast<GLint>(level);
  surface->width_ = width;
  surface->height_ = height;
  surface->renderTarget_ = renderTarget;
  return surface;
}

GlSurface::~GlSurface() {
  if (renderbuffer_ != 0) glDeleteRenderbuffers(1, &renderbuffer_);
}

void GlSurface::Resize(uint32_t width, uint32_t height) {
  if (renderbuffer_ == 0) return;
  width_ = width;
  height_ = height;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, format_->internalFormat, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void GlSurface::Attach(GLenum colorAttachment) const {
  GLenum attachment = colorAttachment;
  // A depth format overrides the argument, and a format with stencil takes the combined
  // depth-stencil point.
  if (IsDepth()) attachment = HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  if (texture_ != 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture_, level_);
  } else {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
  }
}

}  // namespace platform
