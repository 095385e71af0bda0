/*
 * Offers a continue to one side. LoadPart builds a "continue" and a "count" node for each side
 * plus a "gameover" node, and Show, SetCount, Hide and ShowGameOver clear the sprite list and add
 * these nodes under keys 1 (sign), 2 (digit) and 8 (game over). Show must come first, since it
 * picks the side whose digits SetCount uses.
 */
#include "battle/hud/HudContinuePart.h"

#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD CONTINUE", 0x7600000, 0xA600000, kHudTaskAttributes};
constexpr int32_t kDigitExitFrame = 70;

}  // namespace

HudContinuePart::HudContinuePart() : HudPart(kKeys) {}

HudContinuePart::~HudContinuePart() { UnloadPart(); }

void HudContinuePart::LoadPart(const BattleSetup*) {
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotContinue), nullptr);
  for (int32_t s = 0; s < 2; ++s) {
    continue_[s] = layout_->CreatePlayerNode("continue", s);
    count_[s] = layout_->CreatePlayerNode("count", s);
  }
  gameOver_ = layout_->CreateNodeByName("gameover");
}

void HudContinuePart::UnloadPart() {
  for (int32_t s = 0; s < 2; ++s) {
    ReleaseHudObject(&continue_[s]);
    ReleaseHudObject(&count_[s]);
  }
  ReleaseHudObject(&gameOver_);
  ReleaseHudObject(&layout_);
}

// Digit n is child n of the current side's count node.
LayoutNode* HudContinuePart::Digit(int32_t n) const {
  return count_[side_] != nullptr ? count_[side_]->GetChild(n) : nullptr;
}

void HudContinuePart::Show(int32_t side) {
  if (list_ == nullptr) return;
  list_->Remove(0, kMatchAll);
  // Clamps, so side 3 becomes 1 and side -1 becomes 0.
  side_ = side < 0 ? 0 : side > 1 ? 1 : side;
  if (LayoutNode* sign = continue_[side_]) {
    sign->Reset();
    list_->Add(sign, 1, 0, 0.0f);
  }
  SetCount(9, 1);
}

void HudContinuePart::SetCount(int32_t count, int32_t restart) {
  if (list_ == nullptr) return;
  // A count of 12 clamps to 9, so after Show it changes nothing unless restart is set.
  const int32_t n = count < 0 ? 0 : count > 9 ? 9 : count;
  if (restart) {
    // Restart drops every digit entry at once, including any still playing its exit.
    list_->Remove(2, kMatchAny);
  } else {
    if (n == shown_) return;
    // The digit shown plays its exit and leaves the list by itself.
    if (LayoutNode* old = Digit(shown_)) old->SetFrameInt(kDigitExitFrame);
  }
  shown_ = n;
  if (LayoutNode* digit = Digit(n)) {
    digit->Reset();
    list_->Add(digit, 2, kEntryRemoveWhenFinished, 0.0f);
  }
}

void HudContinuePart::Hide() {
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}

void HudContinuePart::ShowGameOver() {
  if (list_ == nullptr) return;
  list_->Remove(0, kMatchAll);
  if (gameOver_ != nullptr) {
    gameOver_->Reset();
    list_->Add(gameOver_, 8, 0, 0.0f);
  }
}

void HudContinuePart::Clear() { Hide(); }
