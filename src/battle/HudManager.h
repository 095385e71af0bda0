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
};
