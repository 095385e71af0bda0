#pragma once
// Writes an image as a PNG file (libpng); used for the device's frame snapshots.
#include <cstdint>

namespace platform {

// rgb: height rows of width pixels, 3 bytes each, top row first. Returns false on any failure
// (the message goes to stderr).
bool WritePngRgb(const char* path, uint32_t width, uint32_t height, const uint8_t* rgb);

}  // namespace platform
