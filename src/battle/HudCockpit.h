#pragma once
// The HUD cockpit: gauges, win icons, streaks and the round timer.
#include <cstdint>

#include "core/Fixed.h"

class HudCockpit {
 public:
  virtual ~HudCockpit() = default;
  virtual void StartFrameOut() = 0;
  // kind 0..8: the finish kind of the round won.
  virtual void SetWinIcon(int32_t player, int32_t icon, int32_t kind) = 0;
  virtual void SetWins(int32_t player, int32_t wins) = 0;
  virtual void SetTimer(Fixed seconds) = 0;
  virtual void ShowPlusCount() = 0;
};
