#pragma once
// 16.16 fixed-point numbers: the battle's arithmetic (frame steps, clocks, timers, gauges), so that
// two cabinets and a replay compute the same match. Products and quotients go through 64 bits.
#include <cstdint>

using Fixed = int32_t;

constexpr Fixed kFixedOne = 0x10000;

constexpr Fixed FixedFromInt(int32_t value) { return static_cast<Fixed>(static_cast<uint32_t>(value) << 16); }
constexpr int32_t FixedToInt(Fixed value) { return value >> 16; }
// Sums and differences that wrap around as the processor's do, for values that come from data
// and may lie anywhere in the range.
constexpr Fixed FixedAddWrap(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr Fixed FixedSubWrap(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr Fixed FixedMul(Fixed a, Fixed b) {
  return static_cast<Fixed>((static_cast<int64_t>(a) * b) >> 16);
}
constexpr Fixed FixedDiv(Fixed a, Fixed b) {
  return b == 0 ? 0 : static_cast<Fixed>((static_cast<int64_t>(a) << 16) / b);
}

// Float view of a 16.16 value: the low half as a fraction plus the high half shifted
// arithmetically, so negative values read the same on every build.
inline float FixedToFloat(Fixed value) {
  return static_cast<float>(value & 0xFFFF) * (1.0f / 65536.0f) + static_cast<float>(value >> 16);
}
// Truncation toward zero of value x 65536. Values out of the 16.16 range and NaN (floats read
// from data) give 0x80000000, what the processor's own conversion gives them, without the
// undefined conversion.
inline Fixed FixedFromFloat(float value) {
  const float scaled = value * 65536.0f;
  if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) return INT32_MIN;
  return static_cast<Fixed>(scaled);
}
