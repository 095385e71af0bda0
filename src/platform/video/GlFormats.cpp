/*
 * Maps each Direct3D format the device supports to the GL enums, byte sizes and swizzle used to
 * create and fill its textures and surfaces, and computes level sizes for both pixel and 4 x 4
 * block formats. GlFormatOf hands out pointers into one static table.
 */
#include "platform/video/GlFormats.h"

#include <SDL2/SDL.h>

#include "platform/video/Device.h"

namespace platform {

namespace {

// X8R8G8B8 has no alpha and the float formats have one or two channels: the swizzle makes them
// read 1.0, as Direct3D does. The DXT formats keep their alpha (DXT1's transparent texels read
// alpha 0 in both APIs).
constexpr GlFormat kFormats[] = {
    {kFmtA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 4, 0,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtX8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 4, 0,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {kFmtR32F, GL_R32F, GL_RED, GL_FLOAT, false, false, 4, 0, {GL_RED, GL_ONE, GL_ONE, GL_ONE}},
    {kFmtG16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false, 4, 0,
     {GL_RED, GL_GREEN, GL_ONE, GL_ONE}},
    {kFmtA16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, 8, 0,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtD24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, true, 4, 0,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtD16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, false, 2, 0,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtDxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, 8,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtDxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, 16,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {kFmtDxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, 16,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
};

}  // namespace

uint32_t GlFormat::RowBytes(uint32_t width) const {
  // Block formats count whole blocks, rounding partial ones up: a DXT1 row 10 pixels wide is (10 +
  // 3) / 4 = 3 blocks of 8, 24 bytes, while A8R8G8B8 at width 10 is 40 bytes.
  return Compressed() ? (width + 3) / 4 * blockBytes : width * pixelBytes;
}

// A 6-row DXT level has (6 + 3) / 4 = 2 block rows, so a 10 x 6 DXT1 level takes 24 x 2 = 48
// bytes.
uint32_t GlFormat::Rows(uint32_t height) const { return Compressed() ? (height + 3) / 4 : height; }

uint32_t GlFormat::LevelBytes(uint32_t width, uint32_t height) const {
  return RowBytes(width) * Rows(height);
}

const GlFormat* GlFormatOf(uint32_t d3dFormat) {
  // Linear search of the ten entries; the pointer stays valid for the life of the program.
  for (const GlFormat& format : kFormats) {
    if (format.d3dFormat == d3dFormat) return &format;
  }
  return nullptr;
}

bool GlContextHasS3tc() {
  // Without a current context the extension is not queried and the answer is false.
  return SDL_GL_GetCurrentContext() != nullptr &&
         epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
}

}  // namespace platform
