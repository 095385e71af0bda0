/*
 * Builds device textures from an image in memory. ReadSource picks DDS, PNG or JPEG by signature.
 * Create derives a Target size, format and level count from the requests and the image, creates a
 * plain or cube texture, and has FillLevels upload every level of every face. When the target
 * matches the file exactly, the file's level bytes are uploaded as they stand. Otherwise the first
 * level is unpacked to ARGB, colour-keyed and resized bilinearly; each later level halves the one
 * before, and every level is packed into the target format. A failed upload releases the texture.
 */
#include "platform/image/TextureLoader.h"

#include <cstring>
#include <vector>

#include "platform/image/DdsImage.h"
#include "platform/image/DxtBlocks.h"
#include "platform/image/ImageDecoder.h"

namespace platform {

namespace {

// An image read from the data: the DDS reader's levels, or one decoded level of PNG or JPEG.
struct SourceImage {
  DdsImage dds;
  ArgbImage argb;
  bool fromDds = false;

  uint32_t Width() const { return fromDds ? dds.width : argb.width; }
  uint32_t Height() const { return fromDds ? dds.height : argb.height; }
  uint32_t Faces() const { return fromDds ? dds.faces : 1; }
  uint32_t Levels() const { return fromDds ? dds.levels : 1; }
  uint32_t Format() const {
    if (fromDds) return dds.format;
    return argb.hasAlpha ? kFmtA8R8G8B8 : kFmtX8R8G8B8;
  }
  // PNG and JPEG have one face and one level, so face and level are ignored for them.
  const uint8_t* LevelData(uint32_t face, uint32_t level) const {
    if (fromDds) return dds.LevelData(face, level);
    return reinterpret_cast<const uint8_t*>(argb.pixels.data());
  }
};

HResult ReadSource(const uint8_t* data, uint32_t size, SourceImage* image) {
  if (data == nullptr) return kD3dErrInvalidCall;
  // Data with the DDS signature is left to the DDS reader even when that reader fails. A PNG or
  // JPEG that fails to decode falls through to the remaining checks.
  if (IsDdsData(data, size)) {
    image->fromDds = true;
    return ReadDdsImage(data, size, &image->dds);
  }
  if (IsPngData(data, size) && DecodePng(data, size, &image->argb)) return kD3dOk;
  if (IsJpegData(data, size) && DecodeJpeg(data, size, &image->argb)) return kD3dOk;
  return kD3dxErrInvalidData;
}

bool IsSupportedFormat(uint32_t format) {
  return format == kFmtA8R8G8B8 || format == kFmtX8R8G8B8 || DxtBlockBytes(format) != 0;
}

uint32_t TargetEdge(uint32_t requested, uint32_t imageEdge) {
  // For example, an image edge of 300 stays 300 with kD3dxDefaultNonPow2, becomes 512 with
  // kD3dxDefault or 0, and any other request is taken as it is.
  if (requested == kD3dxDefaultNonPow2) return imageEdge;
  if (requested == kD3dxDefault || requested == 0) return RoundUpToPowerOfTwo(imageEdge);
  return requested;
}

// Never goes below 1: 5 gives 2, and 1 stays 1.
uint32_t Half(uint32_t edge) { return edge > 1 ? edge / 2 : 1; }

// A level as 32-bit pixels, for rescaling and for levels the file does not hold.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;
};

Pixels Unpack(uint32_t format, const uint8_t* data, uint32_t width, uint32_t height) {
  Pixels out{width, height, std::vector<uint32_t>(size_t{width} * height)};
  if (DxtBlockBytes(format) == 0) {
    // Uncompressed levels are 4 bytes per pixel, copied word for word.
    std::memcpy(out.argb.data(), data, out.argb.size() * 4);
    if (format == kFmtX8R8G8B8) {
      // Sets the unused top byte so that X8R8G8B8 pixels read as opaque in later blending and
      // colour keying.
      for (uint32_t& pixel : out.argb) pixel |= 0xFF000000u;
    }
    return out;
  }
  const uint32_t blockBytes = DxtBlockBytes(format);
  const uint32_t blocksWide = (width + 3) / 4;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      uint32_t block[16];
      DecodeDxtBlock(format, data + (size_t{by} * blocksWide + bx) * blockBytes, block);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Pixels of edge blocks that fall outside the level are dropped.
        if (x < width && y < height) out.argb[size_t{y} * width + x] = block[i];
      }
    }
  }
  return out;
}

std::vector<uint8_t> Pack(uint32_t format, const Pixels& pixels) {
  std::vector<uint8_t> out(TextureLevelBytes(format, pixels.width, pixels.height));
  if (DxtBlockBytes(format) == 0) {
    // The byte count matches the pixel vector because TextureLevelBytes gives 4 bytes per pixel
    // for non-DXT formats.
    std::memcpy(out.data(), pixels.argb.data(), out.size());
    return out;
  }
  const uint32_t blockBytes = DxtBlockBytes(format);
  const uint32_t blocksWide = (pixels.width + 3) / 4;
  for (uint32_t by = 0; by < (pixels.height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      uint32_t block[16];
      for (uint32_t i = 0; i < 16; ++i) {
        // Blocks past the edge repeat the last row and column.
        uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // For example, a 2 x 2 level makes one block whose columns 2 and 3 repeat column 1.
        if (x >= pixels.width) x = pixels.width - 1;
        if (y >= pixels.height) y = pixels.height - 1;
        block[i] = pixels.argb[size_t{y} * pixels.width + x];
      }
      EncodeDxtBlock(format, block, out.data() + (size_t{by} * blocksWide + bx) * blockBytes);
    }
  }
  return out;
}

uint32_t Blend(const uint32_t* colors, const float* weights, int count) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Blends all four channels, alpha included. The 0.5 makes the truncation below round to
    // nearest, and sums are clamped to 255.
    float sum = 0.5f;
    for (int i = 0; i < count; ++i) sum += weights[i] * static_cast<float>((colors[i] >> shift) & 0xFF);
    const uint32_t channel = sum >= 255.0f ? 255 : static_cast<uint32_t>(sum);
    out |= channel << shift;
  }
  return out;
}

// Bilinear resampling to another size.
Pixels Resize(const Pixels& source, uint32_t width, uint32_t height) {
  if (source.width == width && source.height == height) return source;
  Pixels out{width, height, std::vector<uint32_t>(size_t{width} * height)};
  for (uint32_t y = 0; y < height; ++y) {
    // Maps pixel centres. Shrinking 4 to 2, x = 0 gives fx = 0.5 * 4 / 2 - 0.5 = 0.5, an even mix
    // of source columns 0 and 1. Negative positions clamp to 0, and x1 clamps to the last column.
    float fy = (static_cast<float>(y) + 0.5f) * source.height / height - 0.5f;
    if (fy < 0) fy = 0;
    const uint32_t y0 = static_cast<uint32_t>(fy);
    const uint32_t y1 = y0 + 1 < source.height ? y0 + 1 : y0;
    const float ty = fy - static_cast<float>(y0);
    for (uint32_t x = 0; x < width; ++x) {
      float fx = (static_cast<float>(x) + 0.5f) * source.width / width - 0.5f;
      if (fx < 0) fx = 0;
      const uint32_t x0 = static_cast<uint32_t>(fx);
      const uint32_t x1 = x0 + 1 < source.width ? x0 + 1 : x0;
      const float tx = fx - static_cast<float>(x0);
      const uint32_t colors[4] = {
          source.argb[size_t{y0} * source.width + x0], source.argb[size_t{y0} * source.width + x1],
          source.argb[size_t{y1} * source.width + x0], source.argb[size_t{y1} * source.width + x1]};
      const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      out.argb[size_t{y} * width + x] = Blend(colors, weights, 4);
    }
  }
  return out;
}

// The next mip level: each pixel the average of (up to) four.
Pixels HalfSize(const Pixels& source) {
  Pixels out{Half(source.width), Half(source.height), {}};
  out.argb.resize(size_t{out.width} * out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    // On an odd edge the last source row or column is dropped: a width of 5 halves to 2 from
    // columns 0 to 3. A 1-pixel edge reads the same pixel twice.
    const uint32_t y0 = y * 2, y1 = y * 2 + 1 < source.height ? y * 2 + 1 : y * 2;
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint32_t x0 = x * 2, x1 = x * 2 + 1 < source.width ? x * 2 + 1 : x * 2;
      const uint32_t colors[4] = {
          source.argb[size_t{y0} * source.width + x0], source.argb[size_t{y0} * source.width + x1],
          source.argb[size_t{y1} * source.width + x0], source.argb[size_t{y1} * source.width + x1]};
      const float weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
      out.argb[size_t{y} * out.width + x] = Blend(colors, weights, 4);
    }
  }
  return out;
}

void ApplyColorKey(Pixels* pixels, uint32_t colorKey) {
  // 0 means no key. A match needs all 32 bits, alpha included, and matched pixels become
  // transparent black. Since X8R8G8B8 sources were forced opaque, the key needs alpha 255 to match
  // them.
  if (colorKey == 0) return;
  for (uint32_t& pixel : pixels->argb) {
    if (pixel == colorKey) pixel = 0;
  }
}

struct Target {
  uint32_t width, height, levels, format;
  uint32_t faces;
};

// Fills every level of every face, straight from the file when nothing has to change.
HResult FillLevels(Device* device, ObjectId texture, const SourceImage& image,
                   const Target& target, uint32_t colorKey) {
  // target.levels <= image.Levels() makes sure every uploaded level exists in the file, and each
  // level's size follows the same halving as the file.
  const bool direct = target.width == image.Width() && target.height == image.Height() &&
                      target.format == image.Format() && target.levels <= image.Levels() &&
                      colorKey == 0;
  for (uint32_t face = 0; face < target.faces; ++face) {
    if (direct) {
      uint32_t w = target.width, h = target.height;
      for (uint32_t level = 0; level < target.levels; ++level) {
        const HResult result =
            device->UpdateTextureLevel(texture, face, level, image.LevelData(face, level),
                                       TextureLevelBytes(target.format, w, h));
        if (result != kD3dOk) return result;
        w = Half(w);
        h = Half(h);
      }
      continue;
    }
    // Only level 0 of each face is used here; smaller levels stored in the file are ignored.
    Pixels pixels = Unpack(image.Format(), image.LevelData(face, 0), image.Width(), image.Height());
    ApplyColorKey(&pixels, colorKey);
    pixels = Resize(pixels, target.width, target.height);
    for (uint32_t level = 0; level < target.levels; ++level) {
      if (level > 0) pixels = HalfSize(pixels);
      // The target has no alpha, so alpha left by the source or by colour keying is set back to
      // opaque.
      if (target.format == kFmtX8R8G8B8) {
        for (uint32_t& pixel : pixels.argb) pixel |= 0xFF000000u;
      }
      // Halving works from the previous level's ARGB pixels, not from its packed DXT form, so
      // compression error does not build up down the chain.
      const std::vector<uint8_t> bytes = Pack(target.format, pixels);
      const HResult result = device->UpdateTextureLevel(texture, face, level, bytes.data(),
                                                        static_cast<uint32_t>(bytes.size()));
      if (result != kD3dOk) return result;
    }
  }
  return kD3dOk;
}

HResult Create(Device* device, const void* data, uint32_t size, bool cube, uint32_t width,
               uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
               uint32_t pool, uint32_t colorKey, ObjectId* texture) {
  // The id is zeroed first, so every failure path leaves it 0.
  if (texture == nullptr) return kD3dErrInvalidCall;
  *texture = 0;
  if (device == nullptr) return kD3dErrInvalidCall;
  SourceImage image;
  const HResult read = ReadSource(static_cast<const uint8_t*>(data), size, &image);
  if (read != kD3dOk) return read;
  // A cube needs exactly kCubeFaceCount faces. A 2D request on cube data uploads only face 0,
  // because target.faces is 1.
  if (cube && image.Faces() != kCubeFaceCount) return kD3dxErrInvalidData;

  Target target;
  target.width = TargetEdge(width, image.Width());
  // A cube is square, with the width's edge.
  target.height = cube ? target.width : TargetEdge(height, image.Height());
  target.format = format == kFmtUnknown ? image.Format() : format;
  target.faces = cube ? kCubeFaceCount : 1;
  if (!IsSupportedFormat(target.format) || target.width > kMaxTextureEdge ||
      target.height > kMaxTextureEdge) {
    return kD3dErrInvalidCall;
  }
  const uint32_t chain = MipChainLength(target.width, target.height);
  // 0, kD3dxDefault, or more levels than the chain holds all give the full chain down to 1 x 1.
  target.levels = (mipLevels == 0 || mipLevels == kD3dxDefault || mipLevels > chain) ? chain
                                                                                      : mipLevels;
  const HResult created =
      cube ? device->CreateCubeTexture(target.width, target.levels, usage, target.format, pool,
                                       texture)
           : device->CreateTexture(target.width, target.height, target.levels, usage,
                                   target.format, pool, texture);
  if (created != kD3dOk) {
    *texture = 0;
    return created;
  }
  const HResult filled = FillLevels(device, *texture, image, target, colorKey);
  if (filled != kD3dOk) {
    // The texture is released so no partly filled texture is left behind.
    device->ReleaseObject(*texture);
    *texture = 0;
  }
  return filled;
}

}  // namespace

uint32_t RoundUpToPowerOfTwo(uint32_t value) {
  uint32_t power = 1;
  while (power < value && power < 0x80000000u) power <<= 1;
  return power;
}

HResult CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                        uint32_t width, uint32_t height, uint32_t mipLevels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        uint32_t /*filter*/, uint32_t /*mipFilter*/,
                                        uint32_t colorKey, ObjectId* texture) {
  // The filter arguments are unused: resizing is always bilinear, and mip levels are always
  // four-pixel averages.
  return Create(device, data, size, false, width, height, mipLevels, usage, format, pool,
                colorKey, texture);
}

HResult CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                            uint32_t edge, uint32_t mipLevels, uint32_t usage,
                                            uint32_t format, uint32_t pool, uint32_t /*filter*/,
                                            uint32_t /*mipFilter*/, uint32_t colorKey,
                                            ObjectId* texture) {
  // The single edge serves as both width and height.
  return Create(device, data, size, true, edge, edge, mipLevels, usage, format, pool, colorKey,
                texture);
}

}  // namespace platform
