#pragma once
// Decoders of the non-DDS images that textures are made from: PNG through libpng and JPEG
// through libjpeg, into 32-bit ARGB pixels (A in bits 24-31, rows top to bottom).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct ArgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool hasAlpha = false;          // the source had an alpha channel
  std::vector<uint32_t> pixels;   // width * height
};

bool IsPngData(const uint8_t* data, size_t size);
bool IsJpegData(const uint8_t* data, size_t size);
// False for damaged data and for images with an edge above the largest texture edge.
bool DecodePng(const uint8_t* data, size_t size, ArgbImage* image);
bool DecodeJpeg(const uint8_t* data, size_t size, ArgbImage* image);

}  // namespace platform
