#pragma once
// SCREEN TEST: colour bars (ramps of red, green, blue and grey and three colour crossings), then
// a cross hatch with the screen's edge in red and a safe-area frame in yellow, for adjusting the
// monitor. Each select press moves on; the press on the cross hatch returns to the menu.
#include <cstdint>

#include "arcade/test/TestPage.h"

class ScreenTestPage final : public TestPage {
 public:
  explicit ScreenTestPage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestScreen; }
  int32_t Update() override;

  // The colour of bar cell (row 0-6, column 0-15), opaque.
  static uint32_t BarColour(int32_t row, int32_t column);

 private:
  void DrawColourBars();
  void DrawCrossHatch();

  int32_t presses_ = 0;
};
