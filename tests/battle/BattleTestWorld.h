#pragma once
// A whole battle for tests: test modules in all eleven slots (each logs its lifecycle and the
// calls the battle makes into it, and registers its tasks at the keys the real module uses), two
// scripted characters, and a game environment with entry states and a continue count-down.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleEnvironment.h"
#include "battle/BattleLightManager.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/CameraManager.h"
#include "battle/EffectObjectManager.h"
#include "battle/HudAnnounce.h"
#include "battle/HudCockpit.h"
#include "battle/HudContinue.h"
#include "battle/HudIcon.h"
#include "battle/HudManager.h"
#include "battle/HudMessage.h"
#include "battle/HudResult.h"
#include "battle/NetSyncManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/TaskList.h"

class BattleTestWorld;

// The world under test; the module factories and task callbacks reach it through this pointer.
extern BattleTestWorld* gWorld;

// The calls of the battle into its modules and environment, in order, as short strings.
void Log(const std::string& entry);

class TestCharacter final : public Character {
 public:
  explicit TestCharacter(int32_t player);

  const Vec4* GetPointPosition(int32_t point) override;
  const Vec4* GetFocusPoint() override { return &focus; }
  void GetVitality(Fixed* out) override { *out = gauges[0]; }
  void GetVitalityMax(Fixed* out) override { *out = maxima[0]; }
  void GetVitalityRatio(Fixed* out) override { *out = Ratio(0); }
  void GetRecoverableVitality(Fixed* out) override { *out = gauges[1]; }
  void GetRecoverableVitalityMax(Fixed* out) override { *out = maxima[1]; }
  void GetRecoverableVitalityRatio(Fixed* out) override { *out = Ratio(1); }
  void GetSuperGauge(Fixed* out) override { *out = gauges[2]; }
  void GetSuperGaugeMax(Fixed* out) override { *out = maxima[2]; }
  void GetSuperGaugeRatio(Fixed* out) override { *out = Ratio(2); }
  void GetRevengeGauge(Fixed* out) override { *out = gauges[3]; }
  void GetRevengeGaugeMax(Fixed* out) override { *out = maxima[3]; }
  void GetRevengeGaugeRatio(Fixed* out) override { *out = Ratio(3); }
  void GetStun(Fixed* out) override { *out = gauges[4]; }
  void GetStunMax(Fixed* out) override { *out = maxima[4]; }
  void GetStunRatio(Fixed* out) override { *out = Ratio(4); }
  int32_t GetStateKind() override { return stateKind; }
  int32_t IsSequenceOver() override { return stateKind == kStateSequence && sequenceFrames == 0; }
  int32_t IsDefeated() override { return defeated; }
  uint32_t GetFinishFlags() override { return finishFlags; }
  int32_t EndRound() override;
  int32_t IsPushExempt() override { return pushExempt; }
  uint32_t GetFeatureMask() override { return featureMask; }
  void SetOptionFlag(int32_t value) override { optionFlag = value; }
  int32_t IsInvisible() override { return invisible; }
  uint32_t GetStateWord() override { return stateWord; }

  Fixed Ratio(int32_t g) const { return FixedDiv(gauges[g], maxima[g]); }
  void StartSequence(int32_t frames);
  // One frame of the character's own work.
  void Tick();
  void TakeRoundGauges();
  // Knocks the character out (vitality 0, state kind 19).
  void Knockout(uint32_t flags);

  int32_t player;
  Fixed gauges[5] = {};
  Fixed maxima[5] = {kFixedOne, kFixedOne, kFixedOne, kFixedOne, kFixedOne};
  int32_t stateKind = kStateNeutral;
  int32_t sequenceFrames = 0;
  int32_t defeated = 0;
  uint32_t finishFlags = 0;
  int32_t pushExempt = 0;
  uint32_t featureMask = 0xFFFFFFFFu;
  int32_t optionFlag = -7;
  int32_t invisible = 0;
  uint32_t stateWord = 0;
  int32_t control = 0;
  int32_t endRounds = 0;
  Vec4 points[kCharacterPointCount] = {};
  Vec4 focus = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The parts of the HUD test module, logging every call.
class TestCockpit final : public HudCockpit {
 public:
  void StartFrameOut() override { Log("frameout"); }
  void SetWinIcon(int32_t player, int32_t icon, int32_t kind) override;
  void SetWins(int32_t player, int32_t wins) override;
  void SetTimer(Fixed seconds) override { timer = seconds; }
  void ShowPlusCount() override { Log("pluscount"); }
  void SetGauge(int32_t, int32_t, float) override {}
  void SetCounter(int32_t, int32_t) override {}
  void SetResult(int32_t, const int32_t*) override {}
  void NotifyDamage(int32_t) override {}
  Fixed timer = 0;
};

// Announcements stay busy for announceFrames frames of the HUD's update task.
class TestAnnounce final : public HudAnnounce {
 public:
  void SetRoundNumber(int32_t round) override;
  void SetWinner(int32_t player) override;
  void Queue(int32_t kind) override;
  void Clear() override;
  int32_t IsBusy() override { return busyFrames > 0; }
  int32_t announceFrames = 0;
  int32_t busyFrames = 0;
};

class TestMessage final : public HudMessage {
 public:
  void PushBonus(int32_t row, int32_t subKind, int32_t points) override;
};

class TestResult final : public HudResult {
 public:
  void Show(const HudResultData* data) override;
  void Hide() override { Log("result hide"); }
  HudResultData last = {};
};

class TestContinue final : public HudContinue {
 public:
  void Show(int32_t side) override;
  void SetCount(int32_t count, int32_t restart) override;
  void Hide() override { Log("continue hide"); }
  void ShowGameOver() override { Log("gameover"); }
  void Clear() override { Log("continue clear"); }
};

class TestIcon final : public HudIcon {
 public:
  void ShowPlayerIcon(int32_t player) override;
  void HideAllPlayerIcons() override { Log("icons hide"); }
  void ShowSkip() override { ++skipShown; }
  void HideSkip() override { Log("skip hide"); }
  void ShowCardNotice(int32_t player, int32_t notice) override;
  void HideCardNotice(int32_t player, int32_t notice) override;
  void ShowCurrency(int32_t player, uint32_t amount) override;
  void HideCurrency(int32_t player) override;
  int32_t skipShown = 0;
};

// The pause menu: open from OpenPause until the test makes a choice (which closes it).
struct TestPause {
  int32_t open = 0;
  int32_t player = -2;
  int32_t choice = kPauseChoiceNone;
  void Choose(int32_t c) {
    choice = c;
    open = 0;
  }
};

struct TestHudParts {
  TestPause pause;
  TestCockpit cockpit;
  TestAnnounce announce;
  TestMessage message;
  TestResult result;
  TestContinue continuePart;
  TestIcon icon;
};

// The game around the battle.
class TestEnvironment final : public BattleEnvironment {
 public:
  int32_t IsLanSession() override { return lan; }
  int32_t GetGameMode() override { return gameMode; }
  int32_t GetLocalSide() override { return localSide; }
  int32_t GetPlayerSide(int32_t player) override { return player; }
  int32_t GetSideCount(int32_t side) override { return sideCount[side & 1]; }
  int32_t GetRatingThreshold(int32_t kind, int32_t grade) override { return thresholds[kind][grade]; }
  void StoreMatchResult(const BattleRecord& record) override;
  int32_t IsSkipDisabled() override { return skipDisabled; }
  int32_t GetEntryState(int32_t side) override { return entry[side & 1]; }
  int32_t GetContinueState(int32_t side) override { return continueState[side & 1]; }
  int32_t GetContinueFrames(int32_t side) override { return continueFrames[side & 1]; }
  void SetSideOpen(int32_t side, int32_t open) override { sideOpen[side & 1] = open; }
  int32_t SetEntryState(int32_t side, int32_t state) override;
  void ContinuePlay(int32_t side) override;
  void OfferContinue(int32_t side) override;
  void EndContinue(int32_t side) override;
  void NotifyContinueEnded(int32_t side) override;
  void NotifyGameOver(int32_t side) override;
  void NotifyRestart() override { Log("bridge restart"); }
  void NotifyVersusResult(int32_t winner, int32_t character0, int32_t character1) override;
  BattleFadeOverlay* CreateFadeOverlay() override;

  // The arcade's per-frame work: the continue count-down runs out, an ended continue returns to
  // idle on the next frame.
  void Tick();

  int32_t lan = 0;
  int32_t gameMode = 0;
  int32_t localSide = 0;
  int32_t skipDisabled = 0;
  int32_t sideCount[2] = {};
  int32_t thresholds[3][5] = {};
  int32_t entry[2] = {kEntryPlaying, kEntryIdle};
  int32_t continueState[2] = {};
  int32_t continueFrames[2] = {};
  int32_t sideOpen[2] = {};
  int32_t acceptAtFrame = -1;  // continue frames left when the player accepts; -1 never
  int32_t offerFrames = 599;   // the count-down of a continue offer
  int32_t snapshots = 0;
  BattleRecord snapshot = {};
  int32_t fadeUpdates = 0;
  int32_t fadeDraws = 0;
};

// A scripted input per frame: the words both players hold.
using InputScript = std::function<void(int64_t frame, uint32_t* word0, uint32_t* word1)>;

class BattleTestWorld {
 public:
  BattleTestWorld();
  ~BattleTestWorld();

  // Which modules the loader builds (all eleven by default).
  void UseModules(uint32_t mask) { moduleMask = mask; }
  // A builder with a complete mode-0 setup: player 0 human, player 1 computer, stage 2.
  void FillBuilder(BattleSetupBuilder* builder);
  // Setup, loading and start; false when any of them fails.
  bool StartBattle(BattleSetupBuilder* builder);
  void RunFrame();
  // Runs frames until the predicate holds or the limit passes; true when it held.
  bool RunUntil(const std::function<bool()>& done, int32_t limit = 20000);

  TestCharacter* Chara(int32_t player) { return characters[player]; }
  int64_t Frame() const { return frame; }

  BattleSystem& battle;
  TestEnvironment environment;
  TestHudParts hud;
  TestCharacter* characters[2] = {};
  uint32_t moduleMask = 0x7FF;
  int64_t frame = 0;
  // Frames of the characters' scripted sequences.
  int32_t entranceFrames = 40;
  int32_t poseFrames = 30;
  // Input: the words the command module hands to the replay, and the damage they deal.
  InputScript input;
  bool inputDeals = false;
  std::vector<uint32_t> processedInputs;
  // What the modules saw.
  std::vector<int32_t> phases;
  std::vector<int64_t> phaseFrames;  // the frame of each phase change
  std::vector<std::string> updateRuns;
  std::vector<std::pair<int64_t, std::string>> renderRuns;  // the frame and name of each draw task run
  std::vector<Fixed> clockSeen;
  // The frames in which "NET MAIN" waits for the other cabinet: it raises the network halt flag
  // then and clears it in the others. Empty: it never touches the flag.
  std::function<bool(int64_t frame)> netWaits;
  int32_t netCardDone = 1;
  int32_t netSkip = 0;
  int32_t readyAfterFrames = 0;  // frames the stage module reports not ready
  int32_t readyResult = 1;       // what the stage module reports after them
  bool abortDuringLoad = false;  // the stage module's Load lasts until the loading is aborted
  std::atomic<int32_t> stageLoading{0};
  int32_t musicLayer = -1;
  float dimLevel = -1.0f;
  int32_t drawMask = -1;
  int32_t vfxVisible = 0;
  uint32_t pauseState = 0;
  Vec4 eye = {0.0f, 1.0f, -4.0f, 1.0f};
  Vec4 interest = {0.0f, 1.0f, 0.0f, 1.0f};
};

// Every lifecycle and call entry since the last clear.
std::vector<std::string>& TestLog();
void ClearTestLog();
// The entries that start with a prefix.
std::vector<std::string> LogEntries(const std::string& prefix);
