/*
 * Turns ARGB words into PNG file bytes in memory through libpng's simplified write interface,
 * keeping alpha only when asked.
 */
#include "tools/datagen/PngWriter.h"

#include <png.h>

#include <cstring>

namespace datagen {

Bytes WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  Bytes rows;
  // Each word is split low byte first (blue, green, red, then alpha), which is why the format is
  // BGR or BGRA.
  for (uint32_t pixel : argb) {
    rows.push_back(static_cast<uint8_t>(pixel));
    rows.push_back(static_cast<uint8_t>(pixel >> 8));
    rows.push_back(static_cast<uint8_t>(pixel >> 16));
    if (alpha) rows.push_back(static_cast<uint8_t>(pixel >> 24));
  }
  png_alloc_size_t size = 0;
  // A null buffer only measures the size; the second call writes into that many bytes; either
  // failure yields an empty buffer.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace datagen
