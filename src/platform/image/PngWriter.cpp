/*
 * Writes tightly packed 8-bit RGB rows to a PNG file through libpng's simplified writer, reporting
 * libpng's message on failure.
 */
#include "platform/image/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool WritePngRgb(const char* path, uint32_t width, uint32_t height, const uint8_t* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // The row stride is width * 3 bytes, so rows must have no padding.
  if (png_image_write_to_file(&image, path, 0, rgb, static_cast<png_int_32>(width * 3), nullptr) ==
      0) {
    std::fprintf(stderr, "png: cannot write %s: %s\n", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace platform
