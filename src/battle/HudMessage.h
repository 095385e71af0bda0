#pragma once
// The HUD messages beside each player's side: the judge pushes its bonus messages here.
#include <cstdint>

class HudMessage {
 public:
  virtual ~HudMessage() = default;
  virtual void PushBonus(int32_t row, int32_t subKind, int32_t points) = 0;
  // Event kind 2 of a row: sub-kind 0 a cancel, 1 a stun.
  virtual void PushCancelOrStun(int32_t row, int32_t subKind) {
    (void)row;
    (void)subKind;
  }
};
