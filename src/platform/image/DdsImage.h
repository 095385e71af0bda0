#pragma once
// Reader of DDS images held in memory: 2D textures and complete cube maps with their mip levels,
// in DXT1, DXT3, DXT5, A8R8G8B8 or X8R8G8B8. Other uncompressed layouts (other channel masks,
// 16 and 24 bits, luminance, alpha) are converted to A8R8G8B8, or X8R8G8B8 when they have no
// alpha. Every size is checked against the data; the level bytes point into it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/Device.h"

namespace platform {

#pragma pack(push, 1)
struct DdsPixelFormat {
  uint32_t size;
  uint32_t flags;
  uint32_t fourCC;
  uint32_t rgbBitCount;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
};

struct DdsHeader {
  uint32_t magic;  // "DDS "
  uint32_t size;   // 124
  uint32_t flags;
  uint32_t height;
  uint32_t width;
  uint32_t pitchOrLinearSize;
  uint32_t depth;
  uint32_t mipMapCount;
  uint32_t reserved1[11];
  DdsPixelFormat pixelFormat;
  uint32_t caps;
  uint32_t caps2;
  uint32_t caps3;
  uint32_t caps4;
  uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(DdsPixelFormat) == 32);
static_assert(sizeof(DdsHeader) == 128);
static_assert(offsetof(DdsHeader, height) == 12);
static_assert(offsetof(DdsHeader, width) == 16);
static_assert(offsetof(DdsHeader, mipMapCount) == 28);
static_assert(offsetof(DdsHeader, pixelFormat) == 76);
static_assert(offsetof(DdsHeader, caps2) == 112);

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdsHeaderSize = 124;     // the header's own size field
constexpr uint32_t kDdsFlagCaps = 0x1;
constexpr uint32_t kDdsFlagHeight = 0x2;
constexpr uint32_t kDdsFlagWidth = 0x4;
constexpr uint32_t kDdsFlagPixelFormat = 0x1000;
constexpr uint32_t kDdsFlagMipMapCount = 0x20000;
constexpr uint32_t kDdsFlagLinearSize = 0x80000;
constexpr uint32_t kDdsPixelAlphaPixels = 0x1;
constexpr uint32_t kDdsPixelAlpha = 0x2;
constexpr uint32_t kDdsPixelFourCC = 0x4;
constexpr uint32_t kDdsPixelRgb = 0x40;
constexpr uint32_t kDdsPixelLuminance = 0x20000;
constexpr uint32_t kDdsCapsTexture = 0x1000;
constexpr uint32_t kDdsCapsComplex = 0x8;
constexpr uint32_t kDdsCapsMipMap = 0x400000;
constexpr uint32_t kDdsCaps2CubeMap = 0x200;
constexpr uint32_t kDdsCaps2AllFaces = 0xFC00;
constexpr uint32_t kDdsCaps2Volume = 0x200000;

// The largest edge of a texture the device takes.
constexpr uint32_t kMaxTextureEdge = 8192;

struct DdsImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = kFmtUnknown;  // one of the five formats above
  uint32_t levels = 0;            // levels stored per face
  uint32_t faces = 0;             // 1, or 6 for a cube map
  // Level bytes of face f (in the order +X, -X, +Y, -Y, +Z, -Z), level l.
  const uint8_t* LevelData(uint32_t face, uint32_t level) const;
  uint32_t LevelSize(uint32_t level) const;

  const uint8_t* pixels = nullptr;  // the first level of the first face
  std::vector<uint8_t> converted;   // holds the pixels when the file's layout was converted
};

// kD3dOk, or kD3dxErrInvalidData for data that is not a DDS image this reader takes.
HResult ReadDdsImage(const uint8_t* data, size_t size, DdsImage* image);

// True when the data begins with "DDS ".
bool IsDdsData(const uint8_t* data, size_t size);

constexpr HResult kD3dxErrInvalidData = static_cast<HResult>(0x88760B59u);

// Size of one level in a format: whole 4 x 4 blocks for DXT, 4 bytes a pixel otherwise.
uint32_t TextureLevelBytes(uint32_t format, uint32_t width, uint32_t height);
// Levels of a full mip chain down to 1 x 1.
uint32_t MipChainLength(uint32_t width, uint32_t height);

}  // namespace platform
