#pragma once
// `kModuleHud`: the HUD with its seven parts. The battle system, the round flow and the round
// judge reach the parts through these getters; a missing part is skipped.
#include <cstdint>

#include "battle/BattleModule.h"

class HudCockpit;
class HudMessage;
class HudAnnounce;
class HudResult;
class HudContinue;
class HudIcon;

// What the pause menu leaves when it closes (-1 while nothing was chosen).
enum HudPauseChoice : int32_t {
  kPauseChoiceNone = -1,
  kPauseChoiceContinue = 2,
  kPauseChoiceExit = 3,
  kPauseChoiceSelect = 4,
  kPauseChoiceRestart = 5,
};

// Visibility bits of SetVisibleParts, in storage order.
constexpr uint32_t kHudPartsAll = 127;
constexpr uint32_t kHudPartsRound = 63;  // every part but the icons

class HudManager : public BattleModule {
 public:
  virtual HudCockpit* GetCockpit() = 0;
  virtual HudMessage* GetMessage() = 0;
  virtual HudAnnounce* GetAnnounce() = 0;
  virtual HudResult* GetResult() = 0;
  virtual HudContinue* GetContinue() = 0;
  virtual HudIcon* GetIcon() = 0;
  // Calls the visibility operation of every part whose bit is set with (all bits, on).
  virtual void SetVisibleParts(uint32_t mask, int32_t on) = 0;
  // Called by the round judge when a round has been finished.
  virtual void EndRound() = 0;
  // The pause menu, driven by the given player's pad (-1: both); a HUD without one never
  // opens it. IsPauseOpen is 1 from the opening until a choice closes it.
  virtual int32_t OpenPause(int32_t /*player*/) { return 0; }
  virtual int32_t IsPauseOpen() const { return 0; }
  virtual int32_t GetPauseChoice() const { return kPauseChoiceNone; }
};
