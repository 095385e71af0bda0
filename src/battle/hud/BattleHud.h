#pragma once
// `kModuleHud`: the HUD with its seven parts in storage order (cockpit, announcements,
// messages, result, pause, continue, icons). Construction makes sure the sprite manager runs,
// registers the HUD's two sprite filters and creates the parts; Load, Start, Stop and Unload go
// to every part in that order.
#include <cstdint>

#include "battle/HudManager.h"

class HudPart;
class HudCockpitPart;
class HudAnnouncePart;
class HudMessagePart;
class HudResultPart;
class HudPausePart;
class HudContinuePart;
class HudIconPart;

// Visibility bits of SetVisibleParts.
constexpr uint32_t kHudBitCockpit = 0x1;
constexpr uint32_t kHudBitMessages = 0x2;
constexpr uint32_t kHudBitAnnouncements = 0x4;
constexpr uint32_t kHudBitResult = 0x8;
constexpr uint32_t kHudBitPause = 0x10;
constexpr uint32_t kHudBitContinue = 0x20;
constexpr uint32_t kHudBitIcons = 0x40;
constexpr int32_t kHudPartCount = 7;

class BattleHud final : public HudManager {
 public:
  // The factory the battle system builds `kModuleHud` with.
  static BattleModule* Create();

  BattleHud();
  ~BattleHud() override;

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override;
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  HudPart* GetPart(int32_t i) const { return i >= 0 && i < kHudPartCount ? parts_[i] : nullptr; }
  HudCockpit* GetCockpit() override;
  HudMessage* GetMessage() override;
  HudAnnounce* GetAnnounce() override;
  HudResult* GetResult() override;
  HudContinue* GetContinue() override;
  HudIcon* GetIcon() override;
  HudPausePart* GetPause() const;
  int32_t OpenPause(int32_t player) override;
  int32_t IsPauseOpen() const override;
  int32_t GetPauseChoice() const override;
  HudCockpitPart* GetCockpitPart() const;
  HudAnnouncePart* GetAnnouncePart() const;
  HudMessagePart* GetMessagePart() const;
  HudResultPart* GetResultPart() const;
  HudContinuePart* GetContinuePart() const;
  HudIconPart* GetIconPart() const;
  void SetVisibleParts(uint32_t mask, int32_t on) override;
  uint32_t GetVisibleParts() const { return visible_; }
  // Nothing is kept per round beyond what the parts keep.
  void EndRound() override {}

 private:
  HudPart* parts_[kHudPartCount] = {};
  uint32_t visible_ = 0;
};
