/*
 * Parses a DDS file held in memory into a DdsImage. It checks the header, chooses the format the
 * image is kept in, clamps the mip count to the full chain, and checks the stored bytes against
 * the data size. DXT pixels, and pixels already laid out as 32-bit ARGB, stay in the caller's
 * buffer. Other uncompressed layouts (masked RGB, luminance or alpha only, 8 to 32 bits) are
 * widened into 32-bit ARGB in the image's own buffer. Data runs face by face, each face holding
 * its levels from largest to smallest.
 */
#include "platform/image/DdsImage.h"

#include <cstring>

#include "platform/image/DxtBlocks.h"

namespace platform {

namespace {

// Channel extraction by mask, scaled to 8 bits.
struct MaskChannel {
  // Bits of the channel within a pixel word; zero means the channel is absent.
  uint32_t mask;
  uint32_t shift;
  // Largest value of the field after shifting down; for example, mask 0x7C00 gives shift 10 and
  // maximum 31.
  uint32_t maximum;

  explicit MaskChannel(uint32_t m) : mask(m), shift(0), maximum(0) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    maximum = mask >> shift;
  }
  uint32_t Read(uint32_t value, uint32_t absent) const {
    // With no mask the caller's default is used: 255 for alpha, 0 for colour.
    if (maximum == 0) return absent;
    // Rounds to the nearest 8-bit level: a 5-bit field of 16 gives (16*255+15)/31 = 132, and 31
    // gives 255.
    return (((value & mask) >> shift) * 255 + maximum / 2) / maximum;
  }
};

bool IsArgbMasks(const DdsPixelFormat& pf) {
  return pf.rgbBitCount == 32 && pf.redMask == 0x00FF0000 && pf.greenMask == 0x0000FF00 &&
         pf.blueMask == 0x000000FF;
}

// The format the image is kept in, and whether its pixels must be converted first.
bool ChooseFormat(const DdsPixelFormat& pf, uint32_t* format, bool* convert) {
  *convert = false;
  // DXT data is kept compressed and never converted.
  if (pf.flags & kDdsPixelFourCC) {
    if (pf.fourCC != kFmtDxt1 && pf.fourCC != kFmtDxt3 && pf.fourCC != kFmtDxt5) return false;
    *format = pf.fourCC;
    return true;
  }
  // Alpha counts only when a flag names it and a mask exists.
  const bool hasAlpha = (pf.flags & (kDdsPixelAlphaPixels | kDdsPixelAlpha)) && pf.alphaMask != 0;
  if (!(pf.flags & (kDdsPixelRgb | kDdsPixelLuminance | kDdsPixelAlpha))) return false;
  if (pf.rgbBitCount != 8 && pf.rgbBitCount != 16 && pf.rgbBitCount != 24 &&
      pf.rgbBitCount != 32) {
    return false;
  }
  *format = hasAlpha ? kFmtA8R8G8B8 : kFmtX8R8G8B8;
  // Only 32-bit data with the standard RGB masks, and alpha (if any) in the top byte, can be used
  // unconverted.
  const bool direct = (pf.flags & kDdsPixelRgb) && IsArgbMasks(pf) &&
                      (!hasAlpha || pf.alphaMask == 0xFF000000u);
  *convert = !direct;
  return true;
}

uint32_t ConvertPixel(const DdsPixelFormat& pf, uint32_t value) {
  const uint32_t alpha = MaskChannel(pf.alphaMask).Read(value, 255);
  if (pf.flags & kDdsPixelLuminance) {
    // Luminance is read through the red mask and copied into all three colour bytes.
    const uint32_t level = MaskChannel(pf.redMask).Read(value, 0);
    return alpha << 24 | level << 16 | level << 8 | level;
  }
  if (!(pf.flags & kDdsPixelRgb)) return alpha << 24;  // alpha only
  return alpha << 24 | MaskChannel(pf.redMask).Read(value, 0) << 16 |
         MaskChannel(pf.greenMask).Read(value, 0) << 8 | MaskChannel(pf.blueMask).Read(value, 0);
}

// Converts every level of every face into 32-bit pixels.
void ConvertPixels(const DdsPixelFormat& pf, const uint8_t* source, DdsImage* image) {
  const uint32_t bytesPerPixel = pf.rgbBitCount / 8;
  size_t pixelCount = 0;
  for (uint32_t level = 0; level < image->levels; ++level) {
    // The format is A8R8G8B8 or X8R8G8B8 by now, so each level is 4 bytes per pixel and this sums
    // width times height.
    pixelCount += image->LevelSize(level) / 4;
  }
  pixelCount *= image->faces;
  image->converted.resize(pixelCount * 4);
  uint8_t* out = image->converted.data();
  const bool keepAlpha = image->format == kFmtA8R8G8B8;
  for (size_t i = 0; i < pixelCount; ++i) {
    uint32_t value = 0;
    // Only bytesPerPixel bytes of the zeroed word are filled, so 8-, 16- and 24-bit pixels leave
    // the rest zero.
    std::memcpy(&value, source + i * bytesPerPixel, bytesPerPixel);
    uint32_t argb = ConvertPixel(pf, value);
    // Forces full alpha even where an alpha mask exists without an alpha flag.
    if (!keepAlpha) argb |= 0xFF000000u;
    std::memcpy(out + i * 4, &argb, 4);
  }
  image->pixels = image->converted.data();
}

}  // namespace

uint32_t MipChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // Halves each edge down to 1; for example, 256x64 takes 8 steps, giving 9 levels.
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

uint32_t TextureLevelBytes(uint32_t format, uint32_t width, uint32_t height) {
  if (DxtBlockBytes(format) != 0) return DxtLevelBytes(format, width, height);
  return width * height * 4;
}

uint32_t DdsImage::LevelSize(uint32_t level) const {
  // A shift past the edge clamps to 1; for example, width 8 at level 4 gives 1.
  const uint32_t w = width >> level ? width >> level : 1;
  const uint32_t h = height >> level ? height >> level : 1;
  return TextureLevelBytes(format, w, h);
}

const uint8_t* DdsImage::LevelData(uint32_t face, uint32_t level) const {
  size_t offset = 0;
  // Skips every level of each earlier face, then the earlier levels of the requested face.
  for (uint32_t f = 0; f <= face; ++f) {
    for (uint32_t l = 0; l < levels; ++l) {
      if (f == face && l == level) return pixels + offset;
      offset += LevelSize(l);
    }
  }
  // Reached when level is not below levels.
  return nullptr;
}

bool IsDdsData(const uint8_t* data, size_t size) {
  uint32_t magic = 0;
  if (data == nullptr || size < 4) return false;
  std::memcpy(&magic, data, 4);
  return magic == kDdsMagic;
}

HResult ReadDdsImage(const uint8_t* data, size_t size, DdsImage* image) {
  *image = DdsImage{};
  // DdsHeader starts at the magic, so the pixel data begins right after it.
  if (!IsDdsData(data, size) || size < sizeof(DdsHeader)) return kD3dxErrInvalidData;
  DdsHeader header;
  std::memcpy(&header, data, sizeof(header));
  if (header.size != kDdsHeaderSize || header.width == 0 || header.height == 0 ||
      header.width > kMaxTextureEdge || header.height > kMaxTextureEdge ||
      (header.caps2 & kDdsCaps2Volume)) {
    return kD3dxErrInvalidData;
  }
  uint32_t format;
  bool convert;
  if (!ChooseFormat(header.pixelFormat, &format, &convert)) return kD3dxErrInvalidData;

  const bool cube = (header.caps2 & kDdsCaps2CubeMap) != 0;
  // Cube maps need all six face flags and square faces.
  if (cube && ((header.caps2 & kDdsCaps2AllFaces) != kDdsCaps2AllFaces ||
               header.width != header.height)) {
    return kD3dxErrInvalidData;  // only complete cube maps
  }
  const uint32_t chain = MipChainLength(header.width, header.height);
  // The stored mip count is used only when its flag is set; 0 becomes 1, and a count past the
  // chain is cut, so 256x64 claiming 12 keeps 9.
  uint32_t levels = (header.flags & kDdsFlagMipMapCount) ? header.mipMapCount : 1;
  if (levels == 0) levels = 1;
  if (levels > chain) levels = chain;

  image->width = header.width;
  image->height = header.height;
  image->levels = levels;
  image->faces = cube ? kCubeFaceCount : 1;
  // The stored bytes of every level, in the file's own layout, must be present.
  image->format = convert ? kFmtUnknown : format;
  uint64_t needed = 0;
  for (uint32_t level = 0; level < levels; ++level) {
    const uint32_t w = header.width >> level ? header.width >> level : 1;
    const uint32_t h = header.height >> level ? header.height >> level : 1;
    // Converted data is measured in its stored size; for example, a 4x4 level of 16-bit pixels is
    // 32 bytes, not 64.
    needed += convert ? uint64_t{w} * h * (header.pixelFormat.rgbBitCount / 8)
                      : TextureLevelBytes(format, w, h);
  }
  needed *= image->faces;
  // Summed in 64 bits so large claims cannot wrap; size is at least the header here, so the
  // subtraction cannot underflow.
  if (needed > size - sizeof(DdsHeader)) return kD3dxErrInvalidData;

  image->format = format;
  // Unconverted pixels point into the caller's data, which must outlive the image.
  image->pixels = data + sizeof(DdsHeader);
  // Conversion repoints pixels at the image's own buffer.
  if (convert) ConvertPixels(header.pixelFormat, data + sizeof(DdsHeader), image);
  return kD3dOk;
}

}  // namespace platform
