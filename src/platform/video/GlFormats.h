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
  uint32_t pixelBytes;  // bytes of one pixel in client memory; 0 for the block formats
  uint32_t blockBytes;  // bytes of one 4 x 4 block of the DXT formats; 0 for the others
  // What sampling returns in r, g, b, a: Direct3D reads 1.0 for the channels a format lacks.
  GLint swizzle[4];

  bool Compressed() const { return blockBytes != 0; }
  // Bytes from one row of pixels (or of 4 x 4 blocks) to the next, and of a whole level.
  uint32_t RowBytes(uint32_t width) const;
  uint32_t Rows(uint32_t height) const;
  uint32_t LevelBytes(uint32_t width, uint32_t height) const;
};

// Null for a format without a GL form here.
const GlFormat* GlFormatOf(uint32_t d3dFormat);

// True when the current context stores DXT1/3/5 blocks as they are (S3TC); without it the
// device decodes them into 32-bit pixels. False without a current context.
bool GlContextHasS3tc();

}  // namespace platform
