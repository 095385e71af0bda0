#pragma once
// A surface of the OpenGL device: something a framebuffer attachment can name. The back buffer,
// its depth-stencil surface and depth-stencil surfaces made by the game have their own
// renderbuffer; a level of a texture names the texture's level (the texture outlives it: the
// object table makes the surface hold a reference on it).
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "platform/video/GlFormats.h"
#include "platform/video/GlObjectTable.h"

namespace platform {

class GlSurface : public GlObject {
 public:
  // Null when the format has no GL form or the size is 0.
  static std::unique_ptr<GlSurface> CreateRenderbuffer(uint32_t width, uint32_t height,
                                                       uint32_t format);
  // Level level of a 2D texture; renderTarget when it was made with the render-target usage.
  static std::unique_ptr<GlSurface> CreateTextureLevel(const GlFormat* format, GLuint texture,
                                                       uint32_t level, uint32_t width,
                                                       uint32_t height, bool renderTarget);
  ~GlSurface() override;

  // New storage of another size (device reset); the contents are undefined afterwards. Only for
  // surfaces with their own renderbuffer.
  void Resize(uint32_t width, uint32_t height);
  // Attaches the surface to the framebuffer bound to GL_FRAMEBUFFER at a colour attachment
  // (depth-stencil surfaces ignore the argument and take their own attachment point).
  void Attach(GLenum colorAttachment) const;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Format() const { return format_->d3dFormat; }
  bool IsDepth() const { return format_->depth; }
  bool HasStencil() const { return format_->stencil; }
  // Whether SetRenderTarget or SetDepthStencilSurface may bind it.
  bool IsRenderTarget() const { return renderTarget_; }

 private:
  GlSurface(const GlFormat* format, GLuint renderbuffer);

  const GlFormat* format_;
  GLuint renderbuffer_;
  GLuint texture_ = 0;  // the texture whose level this is, or 0
  GLint level_ = 0;
  bool renderTarget_ = true;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace platform
