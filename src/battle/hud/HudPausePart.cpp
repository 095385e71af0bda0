/*
 * Runs the pause menu as a small state machine on top of HudPart. Open lists the menu's nodes and
 * enters the opening state, and UpdateFrame moves it to the menu state one frame later. In the
 * menu state it reads buttons each frame, and RunMenu moves the cursor, chooses, cancels or hides.
 * Buttons come from a HudPauseInput when one is given, otherwise from the battle's readers for one
 * player or both. Close empties the list and returns to the closed state, but keeps the result for
 * GetResult.
 */
#include "battle/hud/HudPausePart.h"

#include "battle/BattleSystem.h"
#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "input/InputManager.h"
#include "input/InputReader.h"

namespace {

// The pause part keeps running while the battle is halted: attribute bit 0 is clear.
constexpr HudTaskKeys kKeys = {"HUD PAUSE", 0x7500000, 0xA500000, 256};
// Raw button bits for cursor movement, for Back (cancels in the menu and leaves the hidden state)
// and for Hide.
constexpr uint32_t kButtonUp = 0x1;
constexpr uint32_t kButtonDown = 0x2;
constexpr uint32_t kButtonBack = 0x400;
constexpr uint32_t kButtonHide = 0x800;
// Results in cursor order, matching kChoiceNames: cursor 0 continues, 1 restarts, 2 selects and 3
// exits.
constexpr int32_t kResults[4] = {kPauseContinue, kPauseRestart, kPauseSelect, kPauseExit};
constexpr const char* kChoiceNames[4] = {"continue", "restart", "select", "exit"};

}  // namespace

HudPausePart::HudPausePart() : HudPart(kKeys) {}

HudPausePart::~HudPausePart() { UnloadPart(); }

void HudPausePart::LoadPart(const BattleSetup*) {
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotPause), nullptr);
  fade_ = layout_->CreateNodeByName("fade");
  frame_ = layout_->CreateNodeByName("frame");
  title_ = layout_->CreateNodeByName("pause");
  playerNode_ = layout_->CreateNodeByName("player");
  arrow_ = layout_->CreateNodeByName("arrow");
  // A node missing from the layout stays null, and both Add and RunMenu skip null nodes.
  for (int32_t i = 0; i < 4; ++i) choices_[i] = layout_->CreateNodeByName(kChoiceNames[i]);
}

void HudPausePart::UnloadPart() {
  ReleaseHudObject(&fade_);
  ReleaseHudObject(&frame_);
  ReleaseHudObject(&title_);
  ReleaseHudObject(&playerNode_);
  ReleaseHudObject(&arrow_);
  for (LayoutNode*& node : choices_) ReleaseHudObject(&node);
  ReleaseHudObject(&layout_);
}

void HudPausePart::Add(LayoutNode* node, uint32_t mask) {
  if (node != nullptr && list_ != nullptr) list_->Add(node, mask, 0, 0.0f);
}

void HudPausePart::Open(HudPauseInput* input, int32_t player) {
  // An open menu ignores a second Open. The cursor is never reset here, so it keeps its last
  // position from one opening to the next.
  if (state_ != kPauseClosed) return;
  input_ = input;
  player_ = player;
  result_ = kPauseNone;
  state_ = kPauseOpening;
  updateMask_ = kHudAllBits;
  Add(fade_, 1);
  Add(frame_, 2);
  Add(title_, 2);
  Add(arrow_, 2);
  for (LayoutNode* choice : choices_) Add(choice, 2);
  // The player node's child at the pausing player's index is listed; with player -1 no child is
  // listed.
  if (player != -1 && playerNode_ != nullptr) Add(playerNode_->GetChild(player), 2);
}

void HudPausePart::Close() {
  state_ = kPauseClosed;
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}

void HudPausePart::ReadButtons(uint32_t* pressed, uint32_t* repeated) const {
  *pressed = *repeated = 0;
  // A given HudPauseInput replaces the battle's readers entirely.
  if (input_ != nullptr) {
    *pressed = input_->Pressed();
    *repeated = input_->Repeated();
    return;
  }
  BattleSystem& battle = BattleSystem::Instance();
  // One player's pad is the reader of that player's pad index; both players' are both readers.
  for (int32_t p = 0; p < 2; ++p) {
    if (player_ != -1 && p != player_) continue;
    const InputReader* reader =
        player_ == -1 ? battle.GetInputReader(p) : battle.GetPlayerInputReader(p);
    if (reader != nullptr) {
      *pressed |= reader->Press();
      *repeated |= reader->Repeat();
    }
  }
}

void HudPausePart::RunMenu(uint32_t pressed, uint32_t repeated) {
  const InputManager& input = InputManager::Instance();
  if ((repeated & (kButtonUp | kButtonDown)) != 0) {
    // Down counts +1 and Up -1, so holding both cancels out. Adding 4 before the modulo makes it
    // wrap: cursor 0 with Up gives (0 - 1 + 4) % 4 = 3, the exit choice.
    const int32_t move = ((repeated & kButtonDown) != 0 ? 1 : 0) - ((repeated & kButtonUp) != 0 ? 1 : 0);
    cursor_ = (cursor_ + move + 4) % 4;
  } else if ((pressed & input.GetDecideMask()) != 0) {
    result_ = kResults[cursor_];
    Close();
    return;
  } else if ((pressed & (input.GetCancelMask() | kButtonBack)) != 0) {
    result_ = kPauseContinue;
    Close();
    return;
  } else if ((pressed & kButtonHide) != 0) {
    // Zeroing the update mask also zeroes the render mask (updateMask_ & visible_), which hides
    // the menu without removing its nodes.
    updateMask_ = 0;
    state_ = kPauseHidden;
  }
  // Reached after a move, after Hide and on idle frames. The arrow's frame is the cursor index,
  // the selected choice shows frame 0 and the others show frame 1.
  if (arrow_ != nullptr) arrow_->SetFrameInt(cursor_);
  for (int32_t i = 0; i < 4; ++i) {
    if (choices_[i] != nullptr) choices_[i]->SetFrameInt(i == cursor_ ? 0 : 1);
  }
}

void HudPausePart::UpdateFrame() {
  uint32_t pressed = 0, repeated = 0;
  // The opening frame reads no buttons, so input is first handled on the frame after Open.
  if (state_ == kPauseOpening) {
    state_ = kPauseMenu;
  } else if (state_ == kPauseMenu) {
    ReadButtons(&pressed, &repeated);
    RunMenu(pressed, repeated);
  } else if (state_ == kPauseHidden) {
    ReadButtons(&pressed, &repeated);
    // While hidden only Back is honoured, and it restores the full update mask and the menu state.
    if ((pressed & kButtonBack) != 0) {
      updateMask_ = kHudAllBits;
      state_ = kPauseMenu;
    }
  }
  // The list updates even when the state changed this frame; after Close the list is already
  // empty.
  if (list_ != nullptr) list_->Update(updateMask_, kMatchAny);
}
