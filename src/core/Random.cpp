/*
 * Each draw steps a 32-bit linear congruential state (multiply, add, wrap mod 2^32). The float
 * draw and the global helpers are each one such step, and the helpers all share one lazily built
 * instance.
 */
#include "core/Random.h"

#include <bit>

namespace {

constexpr uint32_t kMultiplier = 1664525u;
constexpr uint32_t kIncrement = 1013904223u;
constexpr uint32_t kOneBits = 0x3F800000u;  // the float 1.0

}  // namespace

void Random::SetSeed(uint32_t value) { state_ = value; }

uint32_t Random::GetSeed() const { return state_; }

uint32_t Random::NextUInt() {
  state_ = state_ * kMultiplier + kIncrement;
  return state_;
}

float Random::NextFloat() {
  const uint32_t state = NextUInt();
  // The state's top 23 bits as the mantissa of a float in [1, 2).
  return std::bit_cast<float>((state >> 9) | kOneBits) - 1.0f;
}

Random& GlobalRandom() {
  static Random global;
  return global;
}

int32_t RandomInt() { return static_cast<int32_t>(GlobalRandom().NextUInt() & 0x7FFFFFFFu); }

int32_t RandomBelow(int32_t n) {
  const int32_t draw = RandomInt();
  if (n <= 0) return 0;
  // draw is never negative and at most 2^31 - 1, so the result lies in [0, n); for example, draw
  // 13 with n 6 gives 1.
  return draw % n;
}
