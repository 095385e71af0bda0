#pragma once
// 32-bit ARGB colour (alpha in bits 24-31, then red, green, blue; in memory B, G, R, A) and the
// float colour blends the effect and stage code share.
#include <cstdint>

class PackedColor {
 public:
  constexpr PackedColor() = default;
  constexpr explicit PackedColor(uint32_t argb) : argb_(argb) {}

  constexpr uint32_t Argb() const { return argb_; }
  constexpr uint8_t Alpha() const { return static_cast<uint8_t>(argb_ >> 24); }
  constexpr uint8_t Red() const { return static_cast<uint8_t>(argb_ >> 16); }
  constexpr uint8_t Green() const { return static_cast<uint8_t>(argb_ >> 8); }
  constexpr uint8_t Blue() const { return static_cast<uint8_t>(argb_); }

  // Each setter takes a 0..1 value: scaled by 255, truncated, clamped to 0..255; only that
  // channel's byte changes.
  void SetRed(float value);
  void SetGreen(float value);
  void SetBlue(float value);
  void SetAlpha(float value);

  // Moves every channel toward the target's by the fraction t (not clamped; the setters clamp
  // the result). t == 0 leaves the colour untouched, t == 1 gives the target exactly.
  void BlendToward(PackedColor target, float t);

 private:
  void SetChannel(int shift, float value);

  uint32_t argb_ = 0;
};
static_assert(sizeof(PackedColor) == 4);

// Float colour, components in the order R, G, B, A, nominally 0..1.
struct ColorF {
  float r;
  float g;
  float b;
  float a;
};
static_assert(sizeof(ColorF) == 16);

// out = a, or for t != 0 each component b x t + a x (1 - t) with negative results raised to 0
// (no upper clamp). out may be a or b.
void ColorLerpClamped(const ColorF& a, const ColorF& b, float t, ColorF& out);
