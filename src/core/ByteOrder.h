#pragma once
// Big-endian and little-endian reads and writes of unaligned bytes, for the readers of outside
// formats and wire messages. Callers check the bounds first.
#include <cstdint>

inline uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t ReadBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline uint64_t ReadBe64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadBe32(p)) << 32 | ReadBe32(p + 4);
}

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[1]) << 8 | p[0];
}

inline void WriteLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void WriteBe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<uint8_t>(value >> (8 * i));
}
