#pragma once
// The block-compressed texture formats DXT1, DXT3 and DXT5: 4 x 4 pixels per block of 8 (DXT1)
// or 16 bytes. Pixels are 32-bit ARGB words (A in bits 24-31). The encoder is plain (end points
// from the darkest and brightest pixel), good enough for rescaled levels and sample data.
#include <cstdint>

namespace platform {

// 8 or 16 for the DXT formats, 0 for any other format.
uint32_t DxtBlockBytes(uint32_t format);
// Bytes of a level of width x height pixels in a DXT format (whole blocks).
uint32_t DxtLevelBytes(uint32_t format, uint32_t width, uint32_t height);

void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t pixels[16]);
void EncodeDxtBlock(uint32_t format, const uint32_t pixels[16], uint8_t* block);

}  // namespace platform
