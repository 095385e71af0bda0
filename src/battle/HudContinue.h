#pragma once
// The continue count-down and the game-over sign.
#include <cstdint>

class HudContinue {
 public:
  virtual ~HudContinue() = default;
  virtual void Show(int32_t side) = 0;
  virtual void SetCount(int32_t count, int32_t restart) = 0;
  virtual void Hide() = 0;
  virtual void ShowGameOver() = 0;
  virtual void Clear() = 0;
};
