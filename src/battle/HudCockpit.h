#pragma once
// The HUD cockpit: gauges, win icons, streaks and the round timer.
#include <cstdint>

#include "core/Fixed.h"

// The gauges of SetGauge, each a ratio of its maximum.
enum HudGauge : int32_t {
  kHudGaugeVitality = 0,
  kHudGaugeRecoverable = 1,
  kHudGaugeSuper = 2,  // the super-combo gauge
  kHudGaugeRevenge = 3,
  kHudGaugeCount = 4,
};

class HudCockpit {
 public:
  virtual ~HudCockpit() = default;
  virtual void StartFrameOut() = 0;
  // kind 0..8: the finish kind of the round won.
  virtual void SetWinIcon(int32_t player, int32_t icon, int32_t kind) = 0;
  virtual void SetWins(int32_t player, int32_t wins) = 0;
  virtual void SetTimer(Fixed seconds) = 0;
  virtual void ShowPlusCount() = 0;
  // What each character pushes every frame: its four gauges, its score and its 56 result
  // statistics (the event-battle counter reads them).
  virtual void SetGauge(int32_t player, int32_t gauge, float ratio) = 0;
  virtual void SetCounter(int32_t player, int32_t counter) = 0;
  virtual void SetResult(int32_t player, const int32_t* statistics) = 0;
  // The player's character took damage: the vitality frame flashes.
  virtual void NotifyDamage(int32_t player) = 0;
};
