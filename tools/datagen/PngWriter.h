#pragma once
// Writes PNG images (through libpng) from ARGB words, with or without the alpha channel.
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

Bytes WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha);

}  // namespace datagen
