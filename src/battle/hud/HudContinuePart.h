#pragma once
// The continue offer on the losing side: the "continue" sign with a count-down from 9 to 0, and
// the "gameover" sign when the offer runs out. The round flow and the judge drive it.
#include <cstdint>

#include "battle/HudContinue.h"
#include "battle/hud/HudPart.h"

class HudLayout;
class LayoutNode;

class HudContinuePart final : public HudPart, public HudContinue {
 public:
  HudContinuePart();
  ~HudContinuePart() override;

  void Show(int32_t side) override;
  void SetCount(int32_t count, int32_t restart) override;
  void Hide() override;
  void ShowGameOver() override;
  void Clear() override;

  int32_t GetSide() const { return side_; }
  int32_t GetCount() const { return shown_; }

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo*) override {}
  void StopPart() override { Clear(); }
  void UnloadPart() override;

 private:
  LayoutNode* Digit(int32_t n) const;

  int32_t side_ = 0;
  int32_t shown_ = 0;
  HudLayout* layout_ = nullptr;
  LayoutNode* continue_[2] = {};
  LayoutNode* count_[2] = {};
  LayoutNode* gameOver_ = nullptr;
};
