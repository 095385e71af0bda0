#pragma once
// Sums of the battle's 32-bit counters (clocks, timers, scores, statistics) wrap around as two's
// complement instead of overflowing: an endless practice round runs past the range of a 16.16
// frame count, and scores carried in from outside may sit at the top of theirs. Both cabinets of
// a LAN battle wrap alike.
#include <cstdint>

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A 64-bit value brought into the 32-bit range.
inline int32_t Saturate32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
