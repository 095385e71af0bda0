/*
 * Writes a DDS file in one pass: the header with its pixel-format block, then the pixel data. Each
 * face is written with all its levels in turn, largest first. Every pixel comes from the caller's
 * function, and block formats are fed to the platform encoder in 4x4 blocks. A format counts as
 * block-compressed when DxtBlockBytes reports a nonzero block size.
 */
#include "tools/datagen/DdsWriter.h"

#include "platform/image/DdsImage.h"
#include "platform/image/DxtBlocks.h"

namespace datagen {

namespace {

// Halves the edge once per level but never goes below 1: an edge of 8 gives 4, 2 and 1 at levels 1
// to 3, and stays 1 at level 4.
uint32_t LevelEdge(uint32_t edge, uint32_t level) {
  return edge >> level ? edge >> level : 1;
}

void WritePixelFormat(ByteWriter& out, uint32_t format) {
  out.U32(32);
  // Block formats store the device format code itself in the FourCC field; the 20 zero bytes cover
  // the bit count and the four masks.
  if (platform::DxtBlockBytes(format) != 0) {
    out.U32(platform::kDdsPixelFourCC);
    out.U32(format);
    out.Zeros(20);
    return;
  }
  // Of the uncompressed formats, only A8R8G8B8 gets the alpha flag and alpha mask; X8R8G8B8 has
  // the same colour masks and no alpha.
  const bool alpha = format == platform::kFmtA8R8G8B8;
  out.U32(platform::kDdsPixelRgb | (alpha ? platform::kDdsPixelAlphaPixels : 0));
  out.U32(0);
  out.U32(32);
  out.U32(0x00FF0000);
  out.U32(0x0000FF00);
  out.U32(0x000000FF);
  out.U32(alpha ? 0xFF000000u : 0);
}

void WriteLevel(ByteWriter& out, const DdsSpec& spec, const PixelFunction& pixel, uint32_t face,
                uint32_t level) {
  const uint32_t width = LevelEdge(spec.width, level);
  const uint32_t height = LevelEdge(spec.height, level);
  const uint32_t blockBytes = platform::DxtBlockBytes(spec.format);
  if (blockBytes == 0) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t argb = pixel(face, level, x, y);
        // For X8R8G8B8 the top byte is forced to 0xFF, whatever the function returns.
        if (spec.format == platform::kFmtX8R8G8B8) argb |= 0xFF000000u;
        out.U32(argb);
      }
    }
    return;
  }
  // Partial blocks at the right and bottom edges repeat the last column or row: a width of 6 gives
  // two block columns, and x 6 and 7 read x 5.
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      uint32_t block[16];
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        block[i] = pixel(face, level, x < width ? x : width - 1, y < height ? y : height - 1);
      }
      uint8_t encoded[16];
      platform::EncodeDxtBlock(spec.format, block, encoded);
      out.Append(encoded, blockBytes);
    }
  }
}

}  // namespace

Bytes WriteDds(const DdsSpec& spec, const PixelFunction& pixel) {
  ByteWriter out;
  uint32_t flags = platform::kDdsFlagCaps | platform::kDdsFlagHeight | platform::kDdsFlagWidth |
                   platform::kDdsFlagPixelFormat;
  if (spec.mipCountFlag) flags |= platform::kDdsFlagMipMapCount;
  const bool compressed = platform::DxtBlockBytes(spec.format) != 0;
  flags |= compressed ? platform::kDdsFlagLinearSize : 0x8;  // linear size, or pitch
  out.U32(platform::kDdsMagic);
  out.U32(platform::kDdsHeaderSize);
  out.U32(flags);
  out.U32(spec.height);
  out.U32(spec.width);
  // The pitch or linear-size field holds TextureLevelBytes of the full-size level for block
  // formats, and one row's bytes (4 per pixel) otherwise.
  out.U32(compressed ? platform::TextureLevelBytes(spec.format, spec.width, spec.height)
                     : spec.width * 4);
  out.U32(0);
  // The mip count is written only when mipCountFlag is set; levels after the first are written to
  // the data either way.
  out.U32(spec.mipCountFlag ? spec.levels : 0);
  out.Zeros(44);
  WritePixelFormat(out, spec.format);
  uint32_t caps = platform::kDdsCapsTexture;
  if (spec.levels > 1 || spec.cube) caps |= platform::kDdsCapsComplex;
  if (spec.levels > 1) caps |= platform::kDdsCapsMipMap;
  out.U32(caps);
  out.U32(spec.cube ? platform::kDdsCaps2CubeMap | platform::kDdsCaps2AllFaces : 0);
  out.Zeros(12);

  // Data is face-major: a cube writes all levels of face 0, then all levels of face 1, and so on.
  const uint32_t faces = spec.cube ? 6 : 1;
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < spec.levels; ++level) WriteLevel(out, spec, pixel, face, level);
  }
  return out.Take();
}

Bytes WriteFlatDds(const DdsSpec& spec, uint32_t argb) {
  return WriteDds(spec, [argb](uint32_t, uint32_t, uint32_t, uint32_t) { return argb; });
}

}  // namespace datagen
