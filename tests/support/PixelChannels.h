#pragma once
// One 8-bit channel of a read-back 0xAARRGGBB pixel: shift 0 blue, 8 green, 16 red, 24 alpha.
#include <cstdint>

inline int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
