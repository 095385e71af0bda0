/*
 * Tests PackedColor, a 32-bit ARGB colour, and ColorLerpClamped on float colours. The channel
 * setters scale a float by 255, truncate the result and clamp it to 0..255. BlendToward
 * interpolates every channel toward a target colour. The raw bytes are checked in BGRA order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/PackedColor.h"

TEST(PackedColor, ChannelSettersScaleTruncateAndClamp) {
  struct Case {
    float value;
    uint8_t expected;
  };
  // Truncation at work: 0.999 gives 254.745, stored as 254, and 0.5 gives 127.5, stored as 127.
  // NaN and negative values give 0, and values above 1 give 255.
  const Case cases[] = {{1.0f, 255}, {0.999f, 254}, {-0.5f, 0},         {2.0f, 255},
                        {0.5f, 127}, {0.0f, 0},     {std::nanf(""), 0}, {1.0f / 255.0f, 1}};
  for (const Case& c : cases) {
    PackedColor color(0x11223344u);
    color.SetRed(c.value);
    EXPECT_EQ(color.Red(), c.expected) << c.value;
    // The mask drops the red byte, so alpha 0x11, green 0x33 and blue 0x44 must come through
    // unchanged.
    EXPECT_EQ(color.Argb() & 0xFF00FFFFu, 0x11003344u) << "only red changes";
  }
  PackedColor color;
  color.SetAlpha(1.0f);
  color.SetGreen(0.5f);
  color.SetBlue(1.0f / 255.0f);
  // Red is never set, so the 00 byte shows that a default-constructed colour starts with zero red.
  EXPECT_EQ(color.Argb(), 0xFF007F01u);
}

TEST(PackedColor, StoredAsBgraBytes) {
  const PackedColor color(0xAABBCCDDu);
  uint8_t bytes[4];
  std::memcpy(bytes, &color, 4);
  EXPECT_EQ(bytes[0], 0xDD);  // blue
  EXPECT_EQ(bytes[3], 0xAA);  // alpha
}

TEST(PackedColor, BlendTowardEndsAndMiddle) {
  PackedColor color(0x80402010u);
  color.BlendToward(PackedColor(0xFFFFFFFFu), 0.0f);
  EXPECT_EQ(color.Argb(), 0x80402010u);

  // Every byte value survives the division by 255 and the truncation at t = 1.
  for (uint32_t value = 0; value < 256; ++value) {
    // Each channel walks through all 256 values in a different pattern: alpha = value, red = 255 -
    // value, green = value, blue = value ^ 0x5A.
    const uint32_t target = value << 24 | (255 - value) << 16 | value << 8 | (value ^ 0x5A);
    PackedColor blended(0x12345678u);
    blended.BlendToward(PackedColor(target), 1.0f);
    EXPECT_EQ(blended.Argb(), target) << value;
  }

  PackedColor half(0x00000000u);
  half.BlendToward(PackedColor(0xFFFFFFFFu), 0.5f);
  // Each channel is 0.5 × 255 = 127.5, which truncates to 0x7F.
  EXPECT_EQ(half.Argb(), 0x7F7F7F7Fu);

  PackedColor overshoot(0x80808080u);
  // With t = 3, alpha and blue reach about 0.5 + 3 × 0.5 = 2 and clamp to 255. Red and green fall
  // to about -1 and clamp to 0.
  overshoot.BlendToward(PackedColor(0xFF0000FFu), 3.0f);  // not clamped before the setters
  EXPECT_EQ(overshoot.Argb(), 0xFF0000FFu);
}

TEST(PackedColor, LerpClampedRaisesOnlyNegativesAndKeepsAAtZero) {
  const ColorF a{0.2f, 0.4f, -1.0f, 3.0f};
  const ColorF b{1.0f, -2.0f, 0.0f, 5.0f};
  ColorF out{};
  ColorLerpClamped(a, b, 0.0f, out);
  EXPECT_EQ(out.b, -1.0f);  // t == 0 copies a untouched, negatives included

  ColorLerpClamped(a, b, 0.5f, out);
  EXPECT_FLOAT_EQ(out.r, 0.6f);
  // g = 0.4 + 0.5 × (-2.4) = -0.8 and b = -1 + 0.5 × 1 = -0.5, and both are raised to 0.
  EXPECT_EQ(out.g, 0.0f);
  EXPECT_EQ(out.b, 0.0f);
  EXPECT_FLOAT_EQ(out.a, 4.0f);  // no upper clamp

  ColorF inPlace = a;
  // Here the output aliases the first input.
  ColorLerpClamped(inPlace, b, 1.0f, inPlace);
  EXPECT_FLOAT_EQ(inPlace.r, 1.0f);
}
