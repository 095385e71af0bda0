/*
 * Converts float channel values to packed bytes and blends colours either packed or as floats.
 */
#include "core/PackedColor.h"

namespace {

constexpr int kAlphaShift = 24;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr int kBlueShift = 0;

uint8_t ChannelByte(float value) {
  const float scaled = value * 255.0f;
  // Written so that NaN lands on 0 as well: the float-to-integer cast is only defined in range.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  // Truncates: 0.5 scales to 127.5 and stores 127.
  return static_cast<uint8_t>(static_cast<int>(scaled));
}

float LerpClampedComponent(float a, float b, float t) {
  const float value = b * t + a * (1.0f - t);
  return value < 0.0f ? 0.0f : value;
}

}  // namespace

void PackedColor::SetChannel(int shift, float value) {
  // For shift 16 the mask is 0x00FF0000, clearing red before the new byte is OR-ed in.
  const uint32_t mask = 0xFFu << shift;
  argb_ = (argb_ & ~mask) | (static_cast<uint32_t>(ChannelByte(value)) << shift);
}

void PackedColor::SetRed(float value) { SetChannel(kRedShift, value); }
void PackedColor::SetGreen(float value) { SetChannel(kGreenShift, value); }
void PackedColor::SetBlue(float value) { SetChannel(kBlueShift, value); }
void PackedColor::SetAlpha(float value) { SetChannel(kAlphaShift, value); }

void PackedColor::BlendToward(PackedColor target, float t) {
  if (t == 0.0f) return;
  const float keep = 1.0f - t;
  // Each channel goes to 0..1, is mixed, and is quantized again by ChannelByte.
  SetRed(Red() / 255.0f * keep + target.Red() / 255.0f * t);
  SetGreen(Green() / 255.0f * keep + target.Green() / 255.0f * t);
  SetBlue(Blue() / 255.0f * keep + target.Blue() / 255.0f * t);
  SetAlpha(Alpha() / 255.0f * keep + target.Alpha() / 255.0f * t);
}

void ColorLerpClamped(const ColorF& a, const ColorF& b, float t, ColorF& out) {
  // A t of exactly 0 copies a unchanged, including any negative components the blend would raise
  // to 0.
  if (t == 0.0f) {
    out = a;
    return;
  }
  const ColorF blended{LerpClampedComponent(a.r, b.r, t), LerpClampedComponent(a.g, b.g, t),
                       LerpClampedComponent(a.b, b.b, t), LerpClampedComponent(a.a, b.a, t)};
  out = blended;
}
