#include "io/Crc32.h"

#include <immintrin.h>
#include <zlib.h>

namespace {

constexpr size_t kFoldMinimum = 64;

// Folding constants of the bit-reflected CRC-32 polynomial 0xEDB88320: x^(4*128+32) and
// x^(4*128-32) mod P for the 512-bit fold, x^(128+32) and x^(128-32) for the 128-bit fold,
// x^64 for the 64-to-32 fold, and the polynomial with its Barrett constant.
constexpr uint64_t kFold512Low = 0x154442bd4, kFold512High = 0x1c6e41596;
constexpr uint64_t kFold128Low = 0x1751997d0, kFold128High = 0x0ccaa009e;
constexpr uint64_t kFold64 = 0x163cd6124;
constexpr uint64_t kPolynomial = 0x1db710641, kBarrett = 0x1f7011641;

__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i value, __m128i constants,
                                                      __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The raw (not inverted) CRC state over a multiple of 16 bytes, at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldBlocks(uint32_t state, const uint8_t* data,
                                                             size_t size) {
  __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x1 = Load(data + 16);
  __m128i x2 = Load(data + 32);
  __m128i x3 = Load(data + 48);
  data += 64;
  size -= 64;

  const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
  while (size >= 64) {
    x0 = Fold(x0, fold512, Load(data));
    x1 = Fold(x1, fold512, Load(data + 16));
    x2 = Fold(x2, fold512, Load(data + 32));
    x3 = Fold(x3, fold512, Load(data + 48));
    data += 64;
    size -= 64;
  }

  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  x0 = Fold(x0, fold128, x1);
  x0 = Fold(x0, fold128, x2);
  x0 = Fold(x0, fold128, x3);
  while (size >= 16) {
    x0 = Fold(x0, fold128, Load(data));
    data += 16;
    size -= 16;
  }

  // 128 to 64 bits, appending 32 zero bits.
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(fold128, x0, 0x01));
  // 64 to 32 bits.
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i fold64 = _mm_set_epi64x(0, kFold64);
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), fold64, 0x00));
  // Barrett reduction to the 32-bit remainder.
  const __m128i barrett = _mm_set_epi64x(kBarrett, kPolynomial);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x0, t), 1));
}

bool CanFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}

uint32_t TableCrc(uint32_t crc, const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, data, size));
}

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  if (size < kFoldMinimum || !CanFold()) return TableCrc(crc, data, size);
  const size_t blocks = size & ~size_t{15};
  // zlib's value is the inverted raw state before and after.
  crc = ~FoldBlocks(~crc, data, blocks);
  return TableCrc(crc, data + blocks, size - blocks);
}
