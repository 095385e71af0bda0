#pragma once
// Writes DDS images: 2D or cube maps in DXT1, DXT3, DXT5, A8R8G8B8 or X8R8G8B8, with any number
// of mip levels. Pixels come from a function of face, level and position (ARGB words).
#include <cstdint>
#include <functional>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

using PixelFunction = std::function<uint32_t(uint32_t face, uint32_t level, uint32_t x, uint32_t y)>;

struct DdsSpec {
  uint32_t format = 21;  // A8R8G8B8; the device's format codes
  uint32_t width = 4;
  uint32_t height = 4;
  uint32_t levels = 1;         // levels written per face
  bool mipCountFlag = false;   // header flag 0x20000 with `levels` as the mip-map count
  bool cube = false;           // six faces
};

Bytes WriteDds(const DdsSpec& spec, const PixelFunction& pixel);
// One colour everywhere.
Bytes WriteFlatDds(const DdsSpec& spec, uint32_t argb);

}  // namespace datagen
