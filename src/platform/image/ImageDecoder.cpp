/*
 * Recognises PNG and JPEG data by their leading bytes and decodes them into ArgbImage words. PNG
 * goes through libpng's simplified png_image interface. JPEG goes through libjpeg, whose fatal
 * errors longjmp back into DecodeJpegPixels. Both decoders read the header first and reject a zero
 * edge, or an edge above kMaxTextureEdge, before any pixel memory is allocated.
 */
#include "platform/image/ImageDecoder.h"

#include <png.h>
#include <setjmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/image/DdsImage.h"

namespace platform {

namespace {

// manager must stay the first member, so the jpeg_error_mgr pointer libjpeg passes to the error
// exit can be cast back to JpegError.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
  // Returns control to the setjmp in DecodeJpegPixels, with a result of 1, instead of letting
  // libjpeg end the process.
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops libjpeg's warning and trace messages.
void JpegSilence(j_common_ptr, int) {}

// Decodes into a malloc block of width * height ARGB words; no C++ object lives across the
// jump that libjpeg's error exit takes. Null on failure.
uint32_t* DecodeJpegPixels(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
  jpeg_decompress_struct info;
  JpegError error;
  // These locals change after setjmp and are read after a longjmp, so they must be volatile for
  // their values to be defined there.
  uint32_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegSilence;
  // Every libjpeg error from here on lands in this branch; freeing null pointers does nothing.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    std::free(row);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxTextureEdge ||
      info.image_height > kMaxTextureEdge) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // Asks for three components per pixel; the check below rejects any other output.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = info.output_width;
  *height = info.output_height;
  pixels = static_cast<uint32_t*>(std::malloc(size_t{*width} * *height * 4));
  row = static_cast<uint8_t*>(std::malloc(size_t{*width} * info.output_components));
  if (pixels == nullptr || row == nullptr || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    std::free(row);
    return nullptr;
  }
  while (info.output_scanline < info.output_height) {
    uint8_t* rows[1] = {row};
    // The scanline index is read before the call advances it.
    const uint32_t y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    for (uint32_t x = 0; x < *width; ++x) {
      const uint8_t* rgb = row + x * 3;
      pixels[size_t{y} * *width + x] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(row);
  return pixels;
}

}  // namespace

bool IsPngData(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The fixed 8-byte PNG signature.
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpegData(const uint8_t* data, size_t size) {
  // The JPEG start-of-image marker FF D8, then the FF that begins the next marker.
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodePng(const uint8_t* data, size_t size, ArgbImage* image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  // Parses only the header, filling in width, height and the source format.
  if (!png_image_begin_read_from_memory(&png, data, size)) return false;
  if (png.width == 0 || png.height == 0 || png.width > kMaxTextureEdge ||
      png.height > kMaxTextureEdge) {
    png_image_free(&png);
    return false;
  }
  image->width = png.width;
  image->height = png.height;
  image->hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // BGRA bytes in memory are ARGB words on this little-endian machine.
  png.format = PNG_FORMAT_BGRA;
  image->pixels.resize(size_t{png.width} * png.height);
  // A row stride of 0 lets libpng use width times the pixel size. On failure the pixels are
  // cleared, but width and height stay set.
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    image->pixels.clear();
    return false;
  }
  return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, ArgbImage* image) {
  uint32_t width = 0, height = 0;
  uint32_t* pixels = DecodeJpegPixels(data, size, &width, &height);
  if (pixels == nullptr) return false;
  image->width = width;
  image->height = height;
  image->hasAlpha = false;
  // The malloc block is copied into the vector and then freed.
  image->pixels.assign(pixels, pixels + size_t{width} * height);
  std::free(pixels);
  return true;
}

}  // namespace platform
