#pragma once
// A surface of the OpenGL device: something a framebuffer attachment can name. The back buffer,
// its depth-stencil surface and depth-stencil surfaces made by the game have their own
// renderbuffer; levels of render-target textures will name the texture's level instead.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "platform/GlFormats.h"
#include "platform/GlObjectTable.h"

namespace platform {

class GlSurface : public GlObject {
 public:
  // Null when the format has no GL form or the size is 0.
  static std::unique_ptr<GlSurface> CreateRenderbuffer(uint32_t width, uint32_t height,
                                                       uint32_t format);
  ~GlSurface() override;

  // New storage of another size (device reset); the contents are undefined afterwards.
  void Resize(uint32_t width, uint32_t height);
  // Attaches the surface to the framebuffer bound to GL_FRAMEBUFFER at a colour attachment
  // (depth-stencil surfaces ignore the argument and take their own attachment point).
  void Attach(GLenum colorAttachment) const;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Format() const { return format_->d3dFormat; }
  bool IsDepth() const { return format_->depth; }
  bool HasStencil() const { return format_->stencil; }

 private:
  GlSurface(const GlFormat* format, GLuint renderbuffer);

  const GlFormat* format_;
  GLuint renderbuffer_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace platform
