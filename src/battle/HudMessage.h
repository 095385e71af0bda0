#pragma once
// The HUD messages beside each player's side: the judge pushes its bonus messages here.
#include <cstdint>

class HudMessage {
 public:
  virtual ~HudMessage() = default;
  virtual void PushBonus(int32_t row, int32_t subKind, int32_t points) = 0;
};
