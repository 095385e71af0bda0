// The single-line text font over the system face: measured rectangles and white-on-black lines.
#include <gtest/gtest.h>

#include <vector>

#include "platform/text/GdiFont.h"

namespace {

TEST(GdiFont, MeasuresAndDrawsALineWhiteOnBlack) {
  platform::GdiFont font;
  ASSERT_TRUE(font.Create(16, true));
  const platform::TextRect empty = font.Measure("");
  EXPECT_EQ(empty.right, 0);
  EXPECT_EQ(empty.bottom, 0);
  const platform::TextRect one = font.Measure("W");
  const platform::TextRect three = font.Measure("WWW");
  EXPECT_GT(one.right, 0);
  EXPECT_EQ(three.right, 3 * one.right);  // a fixed advance per letter
  EXPECT_GE(three.bottom, 16);
  EXPECT_LE(three.bottom, 24);

  constexpr int kWidth = 64, kHeight = 32;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0x12345678u);
  font.Draw("WWW", pixels.data(), kWidth, kWidth, kHeight);
  int white = 0, black = 0, beyond = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels[y * kWidth + x];
      ASSERT_EQ(p >> 24, 0xFFu);
      if (p == 0xFFFFFFFFu) ++white;
      if (p == 0xFF000000u) ++black;
      if (x >= three.right + 2 && p != 0xFF000000u) ++beyond;
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_GT(black, kWidth * kHeight / 2);
  EXPECT_EQ(beyond, 0);  // nothing right of the measured line
}

TEST(GdiFont, AMissingFaceMakesNoFont) {
  platform::GdiFont font;
  EXPECT_FALSE(font.Create(16, true, "/nonexistent/face.ttf"));
  EXPECT_EQ(font.Measure("A").right, 0);
  uint32_t pixel = 0;
  font.Draw("A", &pixel, 1, 1, 1);
  EXPECT_EQ(pixel, 0xFF000000u);  // the background is still cleared
}

}  // namespace
