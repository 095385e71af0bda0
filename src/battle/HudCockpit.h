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
  // A character's gauges each frame: gauge 0..3 vitality, recoverable vitality, stun, super as a
  // ratio of its maximum; its point counter and its result statistics.
  virtual void SetGauge(int32_t player, int32_t gauge, float ratio) {
    (void)player;
    (void)gauge;
    (void)ratio;
  }
  virtual void SetCounter(int32_t player, int32_t counter) {
    (void)player;
    (void)counter;
  }
  virtual void SetResult(int32_t player, const int32_t* statistics) {
    (void)player;
    (void)statistics;
  }
  // The player's character took damage (the vitality bar flashes).
  virtual void NotifyDamage(int32_t player) { (void)player; }
};
