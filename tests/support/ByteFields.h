#pragma once
// Writes little-endian fields into a hand-laid byte block at a given offset; the block must be
// long enough already. Signed and unsigned values share the 16- and 32-bit writers: the bytes are
// the same two's-complement pattern either way.
#include <cstdint>
#include <cstring>
#include <vector>

inline void Put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  const uint16_t low = static_cast<uint16_t>(v);
  std::memcpy(&b[at], &low, 2);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, int64_t v) {
  const uint32_t word = static_cast<uint32_t>(v);
  std::memcpy(&b[at], &word, 4);
}

inline void PutF(std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }
