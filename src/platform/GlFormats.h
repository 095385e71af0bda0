#pragma once
// The OpenGL form of the Direct3D 9 surface and texture formats the game uses.
#include <epoxy/gl.h>

#include <cstdint>

namespace platform {

struct GlFormat {
  uint32_t d3dFormat;
  GLenum internalFormat;
  GLenum pixelFormat;  // client-memory layout of one pixel (A8R8G8B8 in memory is B, G, R, A)
  GLenum pixelType;
  bool depth;
  bool stencil;
};

// Null for a format without a GL form here.
const GlFormat* GlFormatOf(uint32_t d3dFormat);

}  // namespace platform
