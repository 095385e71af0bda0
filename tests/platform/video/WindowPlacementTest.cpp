/*
 * Checks the geometry of window placement: fitting a back buffer into a display while keeping its
 * shape, centring a window in a display's area, and letterboxing a picture into a drawable.
 */
#include <gtest/gtest.h>

#include "platform/video/WindowPlacement.h"

using platform::PixelRect;

namespace {

void ExpectRect(const PixelRect& actual, const PixelRect& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
}

TEST(WindowPlacement, AWindowKeepsTheBackBufferSizeWhereItFitsAndShrinksInShapeWhereNot) {
  struct Case {
    uint32_t width, height;
    PixelRect display;
    int32_t expectedWidth, expectedHeight;
  };
  // Worked example: 1280x720 scaled into a width of 1024 gives 720 × 1024 / 1280 = 576. A
  // fractional side is truncated. An unknown display, given as zero size, keeps the size as it is.
  // A zero back buffer becomes 1x1.
  const Case cases[] = {
      {640, 480, {0, 0, 1920, 1080}, 640, 480},
      {1280, 720, {0, 0, 1280, 720}, 1280, 720},
      {1280, 720, {0, 0, 1024, 768}, 1024, 576},    // width-limited
      {1280, 720, {0, 0, 1366, 700}, 1244, 700},    // height-limited: 700 x 16 / 9 = 1244.4
      {640, 480, {0, 0, 800, 400}, 533, 400},       // 400 x 4 / 3 = 533.3
      {1280, 720, {0, 0, 0, 0}, 1280, 720},         // no display known: as it is
      {0, 0, {0, 0, 800, 600}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.display.width
                                    << "x" << c.display.height);
    ExpectRect(platform::FitWindowToDisplay(c.width, c.height, c.display),
               {0, 0, c.expectedWidth, c.expectedHeight});
  }
}

TEST(WindowPlacement, AWindowIsCentredOnItsDisplaysArea) {
  ExpectRect(platform::CentreOnDisplay(1280, 720, {0, 0, 1920, 1080}), {320, 180, 1280, 720});
  // The offsets start from the display's origin: 1920 + (1280 − 640) / 2 = 2240 and 24 + (1000 −
  // 480) / 2 = 284.
  ExpectRect(platform::CentreOnDisplay(640, 480, {1920, 24, 1280, 1000}),
             {2240, 284, 640, 480});
}

// For 1280x720 in 1920x1200, the width of 1920 gives a height of 1080, leaving (1200 − 1080) / 2 =
// 60 above. The picture shrinks as well as grows to fit.
TEST(WindowPlacement, ThePictureIsLetterboxedIntoTheDrawable) {
  // Wide picture on a taller display: bars above and below.
  ExpectRect(platform::LetterboxRect(1280, 720, 1920, 1200), {0, 60, 1920, 1080});
  // 4:3 picture on a wide display: bars left and right.
  ExpectRect(platform::LetterboxRect(640, 480, 1920, 1080), {240, 0, 1440, 1080});
  // Same shape: the whole drawable.
  ExpectRect(platform::LetterboxRect(1280, 720, 640, 360), {0, 0, 640, 360});
}

}  // namespace
