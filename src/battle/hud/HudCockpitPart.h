#pragma once
// The cockpit: for each player the vitality, recoverable-vitality, super-combo and revenge
// gauges, the round-win icons, the player tag, the character name or face, the user plate with
// user name and battle points, the score and win streak (or event counters, or the challenger
// sign); shared, the KO frame and the round timer. Values pushed in move toward their targets.
#include <cstdint>

#include "battle/HudCockpit.h"
#include "battle/hud/HudPart.h"
#include "battle/hud/HudValue.h"
#include "core/Fixed.h"

class HudLayout;
class LayoutNode;
class Sprite;
class TextTexture;

constexpr Fixed kNoTimeLimit = -0x20000;
constexpr int32_t kFlashNodes = 16;
constexpr uint32_t kCockpitLowGroups = 0x31B831BF;   // drawn in the HUD layer
constexpr uint32_t kCockpitHighGroups = 0x0E000E00;  // drawn over the frame, in the Final layer

// Entry masks of a panel (shifted left by 16 x player).
constexpr uint32_t kMaskWinMark = 0x8;
constexpr uint32_t kMaskPlayer = 0x10;
constexpr uint32_t kMaskCounters = 0x20;
constexpr uint32_t kMaskVital = 0x80;
constexpr uint32_t kMaskVitalSecret = 0x100;
constexpr uint32_t kMaskRevenge = 0x200;
constexpr uint32_t kMaskSuperParts = 0x400;
constexpr uint32_t kMaskSuper = 0xC00;
constexpr uint32_t kMaskFace = 0x1000;
constexpr uint32_t kMaskPlate = 0x2000;

struct HudCockpitPanel {
  int32_t player = 0;
  int32_t characterId = 0;
  int32_t winsNeeded = 1;
  int32_t human = 1;
  int32_t versus = 0;
  int32_t matchMode = 0;
  int32_t condition[3] = {};  // statistic, threshold, mode
  uint32_t shift = 0;
  HudLayout* characterLayout = nullptr;
  HudFloatValue gauges[kHudGaugeCount];
  HudIntValue wins, score, winIcons[4], eventCounter;
  int32_t superState = 0, partCount = 0, revengeState = 0, flashIndex = 0;
  float recoverPhase = 0.0f, revengePhase = 0.0f;
  int32_t eventShown = 0;
  LayoutNode* winmark = nullptr;
  LayoutNode* winmarkBlink = nullptr;
  LayoutNode* playerTag = nullptr;
  LayoutNode* vitalFrame = nullptr;
  LayoutNode* vital = nullptr;
  LayoutNode* vitalMax = nullptr;
  LayoutNode* vitalSecret = nullptr;
  LayoutNode* recov = nullptr;
  LayoutNode* revenge = nullptr;
  LayoutNode* revengeOn = nullptr;
  LayoutNode* revengeMax = nullptr;
  LayoutNode* revengeFrame = nullptr;
  LayoutNode* scFrame = nullptr;
  LayoutNode* sc = nullptr;
  LayoutNode* scPartOn = nullptr;
  LayoutNode* scPart = nullptr;
  LayoutNode* conbo = nullptr;
  LayoutNode* exOn = nullptr;
  LayoutNode* scMax = nullptr;
  LayoutNode* scLoop = nullptr;
  LayoutNode* userPlate = nullptr;
  LayoutNode* userName = nullptr;
  LayoutNode* userBp = nullptr;
  LayoutNode* flash[kFlashNodes] = {};
  LayoutNode* eventFrame = nullptr;
  LayoutNode* eventCounterNode = nullptr;
  LayoutNode* eventMax = nullptr;
  LayoutNode* eventClear = nullptr;
  LayoutNode* eventFail = nullptr;
  LayoutNode* scoreNode = nullptr;
  LayoutNode* winsNode = nullptr;
  Sprite* scoreBlink = nullptr;
  Sprite* winsBlink = nullptr;
  LayoutNode* challenger = nullptr;
  Sprite* challengerBlink = nullptr;
  LayoutNode* name = nullptr;
  LayoutNode* face = nullptr;
  TextTexture* nameText = nullptr;
  TextTexture* pointsText = nullptr;
};

// A player's statistic condition {statistic index, threshold, mode} against the 56 statistics:
// false for an index above 55 or mode 0; mode 2 asks for at least the threshold, mode 3 for at
// most; any other mode holds.
bool CheckStatisticCondition(const int32_t* condition, const int32_t* statistics);

class HudCockpitPart final : public HudPart, public HudCockpit {
 public:
  HudCockpitPart();
  ~HudCockpitPart() override;

  void StartFrameOut() override;
  void SetGauge(int32_t player, int32_t gauge, float ratio) override;
  void SetScore(int32_t player, int32_t score);
  void SetWinIcon(int32_t player, int32_t icon, int32_t kind) override;
  void SetWins(int32_t player, int32_t wins) override;
  void SetTimer(Fixed seconds) override;
  void UpdateEventCounter(int32_t player, const int32_t* statistics);
  float GetGauge(int32_t player, int32_t gauge) const;
  int32_t GetScore(int32_t player) const;
  int32_t GetWinIcon(int32_t player, int32_t icon) const;
  int32_t GetWins(int32_t player) const;
  void GetTimer(Fixed* out) const;
  int32_t GetEventCounter(int32_t player) const;
  void FlashVitality(int32_t player);
  void ShowPlusCount() override;
  // The characters' own names for SetScore, UpdateEventCounter and FlashVitality.
  void SetCounter(int32_t player, int32_t counter) override { SetScore(player, counter); }
  void SetResult(int32_t player, const int32_t* statistics) override { UpdateEventCounter(player, statistics); }
  void NotifyDamage(int32_t player) override { FlashVitality(player); }

  const HudCockpitPanel* GetPanel(int32_t player) const {
    return player >= 0 && player < players_ ? &panels_[player] : nullptr;
  }
  const HudFixedValue& GetTimerValue() const { return timer_; }
  LayoutNode* GetTimeNode() const { return time_; }
  LayoutNode* GetKoNode() const { return ko_; }

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo* info) override;
  void StopPart() override;
  void UnloadPart() override;
  void UpdateFrame() override;
  void RenderFrame(RenderCore& core) override;

 private:
  void LoadPanel(HudCockpitPanel& panel, int32_t p);
  void ReleasePanel(HudCockpitPanel& panel);
  void StartPanel(HudCockpitPanel& panel, const RoundStartInfo* info);
  void MakePlateTexts(HudCockpitPanel& panel);
  void UpdateDanger(LayoutNode* node, bool danger);
  void UpdateTimer();
  void UpdatePanel(HudCockpitPanel& panel);
  void UpdateVitality(HudCockpitPanel& panel);
  void UpdateRecoverable(HudCockpitPanel& panel);
  void UpdateSuper(HudCockpitPanel& panel);
  void SuperBackToRising(HudCockpitPanel& panel);
  void UpdateRevenge(HudCockpitPanel& panel);
  void EnterRevengeState(HudCockpitPanel& panel, int32_t state);
  void PulseRevenge(HudCockpitPanel& panel);
  void UpdateCounters(HudCockpitPanel& panel);
  void UpdateChallenger(HudCockpitPanel& panel);
  void UpdateWinIcons(HudCockpitPanel& panel);
  void Add(const HudCockpitPanel& panel, LayoutNode* node, uint32_t mask, uint32_t flags = 0);
  void RemoveWithin(const HudCockpitPanel& panel, uint32_t mask);
  void UpdateEntries(uint32_t mask);

  int32_t players_ = 0;
  Fixed timeLimit_ = kNoTimeLimit;
  int32_t trial_ = 0;
  HudFixedValue timer_;
  int32_t frameOut_ = 0;
  int32_t mrtTechnique_ = -2;
  HudLayout* layout_ = nullptr;
  LayoutNode* koFrame_ = nullptr;
  LayoutNode* ko_ = nullptr;    // "timeleft" in a trial
  LayoutNode* time_ = nullptr;  // "trial_time" in a trial, "time_inf" without a time limit
  LayoutNode* plusCount_ = nullptr;
  Sprite* frameOutTop_ = nullptr;
  Sprite* frameOutBottom_ = nullptr;
  HudCockpitPanel panels_[2];
};
