#pragma once
// What the operator's test menu draws with: one line of system text at a time (the cabinet's
// fixed 12 x 16 glyph font), plain coloured rectangles and lines, and single lines of text the
// glyph font cannot show rendered into a texture of their own. The arcade system gives the menu
// the screen it records on; tests give it one that remembers what was drawn.
#include <cstdint>

#include "arcade/text/SystemText.h"

// Positions and alignment use the system-text flags.
constexpr int32_t kTextCentred = kTextFromCentreX | kTextAlignCentre;                  // 34
constexpr int32_t kTextBottomLine = kTextCentred | kTextFromBottom | kTextAlignBottom;  // 294
constexpr int32_t kTextScreenCentre = kTextCentred | kTextFromCentreY | kTextAlignMiddle;  // 0x22A
constexpr int32_t kTextRightOfCentre = kTextFromCentreX | kTextAlignRight;            // 18

constexpr uint32_t kTestWhite = 0xFFFFFFFFu;
constexpr uint32_t kTestGrey = 0xFF808080u;
constexpr uint32_t kTestChanged = 0xFF40FFFFu;
constexpr uint32_t kTestRed = 0xFFFF0000u;
constexpr uint32_t kTestYellow = 0xFFFFFF00u;

// One line of text held in a texture (the location texts of the network service).
class TestTextImage {
 public:
  virtual ~TestTextImage() = default;
};

class TestScreen {
 public:
  virtual ~TestScreen() = default;

  // The menu takes the whole back buffer over a black background; Restore gives the game its
  // picture area and background back when the menu ends.
  virtual void Prepare() {}
  virtual void Restore() {}
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Nothing for a null or empty text.
  virtual void Text(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) = 0;
  // Two triangles covering the rectangle.
  virtual void FillRect(float x, float y, float width, float height, uint32_t argb) = 0;
  virtual void Line(float x0, float y0, float x1, float y1, uint32_t argb) = 0;
  // Null when no texture can be made.
  virtual TestTextImage* CreateTextImage(const char* text) = 0;
  // x from the screen centre.
  virtual void DrawTextImage(int32_t x, int32_t y, const TestTextImage* image, uint32_t argb) = 0;
};

// Text formatted with printf rules (lines longer than 127 characters are cut).
void TestText(TestScreen& screen, int32_t flags, int32_t x, int32_t y, uint32_t argb,
              const char* format, ...) __attribute__((format(printf, 6, 7)));
