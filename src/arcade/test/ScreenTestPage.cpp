/*
 * Draws the monitor-adjustment test in two stages chosen by a press count. Update reads the select
 * key once a frame and draws the colour bars while no press has been counted. After one press it
 * draws the cross hatch, and the next press returns to the main menu. BarColour gives each of the
 * 7 by 16 bar cells its packed colour, which DrawColourBars lays out centred below the title.
 */
#include "arcade/test/ScreenTestPage.h"

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/test/TestScreen.h"

namespace {

constexpr int32_t kBarRows = 7;
constexpr int32_t kBarColumns = 16;
constexpr int32_t kBarTop = 64;

// Packs the channels as 0xAARRGGBB with alpha fixed at 0xFF; each channel is masked to 8 bits
// first.
uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) {
  return 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

}  // namespace

// Rows 0-3 ramp red, green, blue and grey down 17 per column, from 255 at column 0 to 0 at column
// 15. Rows 4-6 cross two channels. In columns 0-7, b climbs 34 per column from 0 to 238 while a
// stays 255. From column 8, b stays 255 while a falls.
uint32_t ScreenTestPage::BarColour(int32_t row, int32_t column) {
  const uint32_t u = static_cast<uint32_t>(255 - 17 * column);
  uint32_t a = 255;
  uint32_t b = static_cast<uint32_t>(34 * column);
  if (column >= 8) {
    // Column 8 gives (-272 - 2) & 0xFF = -274 & 0xFF = 238. Each later column takes 34 off, so
    // column 15 reaches 0.
    a = static_cast<uint32_t>((-34 * column - 2) & 0xFF);
    b = 255;
  }
  switch (row) {
    case 0: return Opaque(u, 0, 0);
    case 1: return Opaque(0, u, 0);
    case 2: return Opaque(0, 0, u);
    case 3: return Opaque(u, u, u);
    case 4: return Opaque(a, b, 0);
    case 5: return Opaque(0, a, b);
    default: return Opaque(b, 0, a);
  }
}

int32_t ScreenTestPage::Update() {
  // The first press only moves on to the cross hatch; the press after that leaves the page.
  if (CabinetInput::Instance().TestKeySelect() != 0) {
    if (presses_ > 0) return kTestMainMenu;
    ++presses_;
  }
  if (presses_ == 0) {
    DrawColourBars();
  } else {
    DrawCrossHatch();
  }
  return 0;
}

void ScreenTestPage::DrawColourBars() {
  TestScreen& screen = Screen();
  // With a 32-pixel cell on a 640-wide screen, the 16 columns take 512 pixels, so left is 64. The
  // 7 rows run from y = 64 to 64 + 7 × 32 = 288.
  const float cell = Config().wideScreen != 0 ? 64.0f : 32.0f;
  const float left = (static_cast<float>(screen.Width()) - kBarColumns * cell) / 2.0f;
  for (int32_t i = 0; i < kBarRows; ++i) {
    for (int32_t j = 0; j < kBarColumns; ++j) {
      screen.FillRect(left + j * cell, kBarTop + i * cell, cell, cell, BarColour(i, j));
    }
  }
  DrawTitle("COLOR BAR");
  DrawBottomLine(12, "CROSS HATCH: 1P BUTTON1 (SERVICE)");
}

void ScreenTestPage::DrawCrossHatch() {
  TestScreen& screen = Screen();
  const int32_t pitch = Config().wideScreen != 0 ? 40 : 32;
  const float width = static_cast<float>(screen.Width());
  const float height = static_cast<float>(screen.Height());
  // Lines go at each multiple of pitch up to and including width / pitch × pitch. A width of 640
  // with a pitch of 32 gives 21 lines, at x = 0 to 640.
  for (int32_t i = 0; i <= screen.Width() / pitch; ++i) {
    const float x = static_cast<float>(i * pitch);
    screen.Line(x, 0.0f, x, height, kTestWhite);
  }
  for (int32_t i = 0; i <= screen.Height() / pitch; ++i) {
    const float y = static_cast<float>(i * pitch);
    screen.Line(0.0f, y, width, y, kTestWhite);
  }
  // The red frame lies on the last pixel column and row (width - 1, height - 1). The yellow frame
  // is inset 16 pixels at the left and right and 12 at the top and bottom.
  const float right = width - 1.0f;
  const float bottom = height - 1.0f;
  screen.Line(0.0f, 0.0f, right, 0.0f, kTestRed);
  screen.Line(right, 0.0f, right, bottom, kTestRed);
  screen.Line(right, bottom, 0.0f, bottom, kTestRed);
  screen.Line(0.0f, bottom, 0.0f, 0.0f, kTestRed);
  const float safeRight = width - 16.0f;
  const float safeBottom = height - 12.0f;
  screen.Line(16.0f, 12.0f, safeRight, 12.0f, kTestYellow);
  screen.Line(safeRight, 12.0f, safeRight, safeBottom, kTestYellow);
  screen.Line(safeRight, safeBottom, 16.0f, safeBottom, kTestYellow);
  screen.Line(16.0f, safeBottom, 16.0f, 12.0f, kTestYellow);
  DrawTitle("CROSS HATCH");
  DrawBottomLine(12, "EXIT: 1P BUTTON1 (SERVICE)");
}
