/*
 * Looks up the OpenGL internal format, client pixel layout and depth or stencil flags for each
 * supported Direct3D 9 format.
 */
#include "platform/GlFormats.h"

#include "platform/Device.h"

namespace platform {

namespace {

// X8R8G8B8 has no alpha: GL reads 1.0 for the missing channel, as Direct3D does.
constexpr GlFormat kFormats[] = {
    {kFmtA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false},
    {kFmtX8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, false},
    {kFmtR32F, GL_R32F, GL_RED, GL_FLOAT, false, false},
    {kFmtG16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false},
    {kFmtA16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false},
    {kFmtD24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, true},
    {kFmtD16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, false},
};

}  // namespace

// A linear search over seven entries. The first match wins, and an unknown format returns null,
// which callers must handle.
const GlFormat* GlFormatOf(uint32_t d3dFormat) {
  for (const GlFormat& format : kFormats) {
    if (format.d3dFormat == d3dFormat) return &format;
  }
  return nullptr;
}

}  // namespace platform
