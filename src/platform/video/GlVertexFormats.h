#pragma once
// How GL reads each Direct3D 9 vertex element type. D3DCOLOR is four bytes B, G, R, A in memory
// that the shader sees as normalised (r, g, b, a): GL's GL_BGRA size does exactly that. UBYTE4
// arrives as 0..255 floats (not normalised). Channels an element lacks read (0, 0, 0, 1) in both.
#include <epoxy/gl.h>

#include <cstdint>

namespace platform {

struct GlVertexFormat {
  GLint size;  // GL_BGRA for colours
  GLenum type;
  GLboolean normalized;
  uint32_t bytes;
};

// Null for a type without a GL form here (the 10-bit packed types) or an unknown one.
const GlVertexFormat* GlVertexFormatOf(uint8_t declType);

}  // namespace platform
