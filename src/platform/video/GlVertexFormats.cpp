#include "platform/video/GlVertexFormats.h"

namespace platform {

namespace {

// Indexed by the Direct3D 9 element type 0..16.
constexpr GlVertexFormat kFormats[] = {
    {1, GL_FLOAT, GL_FALSE, 4},               // FLOAT1
    {2, GL_FLOAT, GL_FALSE, 8},               // FLOAT2
    {3, GL_FLOAT, GL_FALSE, 12},              // FLOAT3
    {4, GL_FLOAT, GL_FALSE, 16},              // FLOAT4
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4},  // D3DCOLOR
    {4, GL_UNSIGNED_BYTE, GL_FALSE, 4},       // UBYTE4
    {2, GL_SHORT, GL_FALSE, 4},               // SHORT2
    {4, GL_SHORT, GL_FALSE, 8},               // SHORT4
    {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},        // UBYTE4N
    {2, GL_SHORT, GL_TRUE, 4},                // SHORT2N
    {4, GL_SHORT, GL_TRUE, 8},                // SHORT4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE, 4},       // USHORT2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE, 8},       // USHORT4N
    {0, GL_NONE, GL_FALSE, 4},                // UDEC3: no GL form
    {0, GL_NONE, GL_FALSE, 4},                // DEC3N: no GL form
    {2, GL_HALF_FLOAT, GL_FALSE, 4},          // FLOAT16_2
    {4, GL_HALF_FLOAT, GL_FALSE, 8},          // FLOAT16_4
};

}  // namespace

const GlVertexFormat* GlVertexFormatOf(uint8_t declType) {
  if (declType >= sizeof(kFormats) / sizeof(kFormats[0])) return nullptr;
  const GlVertexFormat* format = &kFormats[declType];
  return format->type != GL_NONE ? format : nullptr;
}

}  // namespace platform
