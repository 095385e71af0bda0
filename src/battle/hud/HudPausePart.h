#pragma once
// The in-battle pause menu: continue, restart, select and exit, driven by one player's pad or
// both. It shows the menu, moves the cursor and leaves the chosen result for the battle to read;
// the menu can also be hidden while the screen behind it is looked at.
#include <cstdint>

#include "battle/hud/HudPart.h"

class HudLayout;
class LayoutNode;

// Where the pause menu reads its buttons when it is not the players' readers.
class HudPauseInput {
 public:
  virtual ~HudPauseInput() = default;
  virtual uint32_t Pressed() = 0;
  virtual uint32_t Repeated() = 0;
};

enum HudPauseResult : int32_t {
  kPauseNone = -1,
  kPauseContinue = 2,
  kPauseExit = 3,
  kPauseSelect = 4,
  kPauseRestart = 5,
};

enum HudPauseState : int32_t {
  kPauseClosed = 0,
  kPauseOpening = 1,
  kPauseMenu = 2,
  kPauseHidden = 3,
};

class HudPausePart final : public HudPart {
 public:
  HudPausePart();
  ~HudPausePart() override;

  void Open(HudPauseInput* input, int32_t player);
  void Close();
  int32_t GetResult() const { return result_; }
  int32_t GetState() const { return state_; }
  int32_t GetCursor() const { return cursor_; }

 protected:
  void LoadPart(const BattleSetup*) override;
  void StartPart(const RoundStartInfo*) override {}
  void StopPart() override { Close(); }
  void UnloadPart() override;
  void UpdateFrame() override;

 private:
  void ReadButtons(uint32_t* pressed, uint32_t* repeated) const;
  void RunMenu(uint32_t pressed, uint32_t repeated);
  void Add(LayoutNode* node, uint32_t mask);

  HudPauseInput* input_ = nullptr;
  int32_t player_ = -1;
  int32_t cursor_ = 0;
  int32_t result_ = kPauseNone;
  int32_t state_ = kPauseClosed;
  HudLayout* layout_ = nullptr;
  LayoutNode* fade_ = nullptr;
  LayoutNode* frame_ = nullptr;
  LayoutNode* title_ = nullptr;
  LayoutNode* playerNode_ = nullptr;
  LayoutNode* arrow_ = nullptr;
  LayoutNode* choices_[4] = {};
};
