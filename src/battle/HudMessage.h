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
  // The running combo's hit count, the combo's points when it ends, and the finishing call
  // (sub-kind 0 a super finish, 1 a stun finish).
  virtual void PushComboCount(int32_t row, int32_t count) {
    (void)row;
    (void)count;
  }
  virtual void PushComboEnd(int32_t row, int32_t points) {
    (void)row;
    (void)points;
  }
  virtual void PushFinish(int32_t row, int32_t subKind) {
    (void)row;
    (void)subKind;
  }
};
