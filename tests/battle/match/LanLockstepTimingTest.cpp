// One LAN battle played twice in one process, with every battle module the program registers, on
// the sample data: both runs get the same input words at the same lockstep frames, but one waits
// for its "other cabinet" in a chosen pattern of halted frames (at every round's start, around
// blows and phase changes, and in runs of many frames), draws every frame it runs while the
// other draws none, and runs with a sound mixer that is far ahead of its battle.
// The state digest the battle logs at every lockstep frame must be the same in both runs, from
// the first round's first frame to the match's end: what decides the fight depends on the
// exchanged inputs and the lockstep frame alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleStateHash.h"
#include "battle/BattleSystem.h"
#include "battle/NetSyncManager.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "input/InputManager.h"
#include "io/FileSystem.h"
#include "io/TempDataRoot.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/FakeDirectSound.h"
#include "script/ScriptHostPool.h"
#include "sound/SoundManager.h"
#include "support/BuiltSampleTree.h"
#include "tests/battle/match/MatchServices.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

// The digest of the battle before one lockstep frame plays.
struct StateLine {
  int32_t round;
  int32_t frame;
  uint32_t digest;
  bool operator==(const StateLine&) const = default;
};

void PrintTo(const StateLine& line, std::ostream* out) {
  *out << "round " << line.round << " frame " << line.frame << " state " << std::hex << line.digest
       << std::dec;
}

// How one cabinet's frames go: how long it waits for the other's inputs, and which frames it
// draws.
struct CabinetTiming {
  // Waiting frames at the start of a round (the exchange of the start signals), at least 1.
  int32_t (*startWaits)(int32_t round);
  // Waiting frames before lockstep frame `frame` of `round`.
  int32_t (*waitsBefore)(int32_t round, int32_t frame);
  // Waiting frames after a played frame in which the phase changed or a fighter's vitality fell:
  // the other cabinet is held up around blows, round calls and the round's end.
  int32_t waitsAfterEvents;
  // A frame is drawn every `drawEvery` frames the program runs, waiting frames included; 0: none
  // is (a headless cabinet that takes no snapshots).
  int32_t drawEvery;
  // Mixer updates of the sound kit per frame the program runs: a machine whose sound runs ahead
  // of its battle (the battle waits, or the frames come slower than the sound plays).
  int32_t soundUpdatesPerFrame;
};

int32_t OneStartWait(int32_t) { return 1; }
int32_t NoWaits(int32_t, int32_t) { return 0; }
int32_t LongStartWaits(int32_t round) { return 1 + 37 * (round + 1); }
// Short waits often, long ones now and then.
int32_t PatternedWaits(int32_t round, int32_t frame) {
  if ((frame + round) % 400 == 150) return 90;
  if (frame % 50 == 7) return 12;
  return frame % 3 == 1 ? 1 : 0;
}

constexpr CabinetTiming kSteady = {&OneStartWait, &NoWaits, 0, 0, 1};
constexpr CabinetTiming kWaiting = {&LongStartWaits, &PatternedWaits, 6, 1, 3};

// Both players' input words at a lockstep frame: a direction held for 8 frames and a button
// pressed now and then, from a hash of the frame, the same on both "cabinets".
uint32_t InputWord(int32_t player, int32_t round, int32_t frame) {
  uint32_t h = static_cast<uint32_t>(player * 7919 + round * 104729) + static_cast<uint32_t>(frame / 8) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  static constexpr uint32_t kDirections[8] = {0, InputManager::kLeft, InputManager::kRight,
                                              InputManager::kLeft | InputManager::kDown,
                                              InputManager::kRight, InputManager::kDown,
                                              InputManager::kUp | InputManager::kRight, 0};
  uint32_t word = kDirections[h & 7];
  if (((h >> 3) + static_cast<uint32_t>(frame)) % 5 == 0) word |= InputManager::kButton1 << ((h >> 8) % 4);
  return word;
}

// The input exchange of a LAN battle as one cabinet sees it, with the other cabinet's timing as
// the test chooses: "NET MAIN" plays a lockstep frame (the state line is taken before it plays)
// or waits with the battle's network halt flag raised, as the real exchange does.
class TimedLockstep final : public NetSyncManager {
 public:
  TimedLockstep(const CabinetTiming& timing, std::vector<StateLine>* lines)
      : timing_(timing), lines_(lines) {}

  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {
    ++round_;
    frame_ = 0;
    agreed_[0] = agreed_[1] = 0;
    waits_ = timing_.startWaits(round_);
    waitsTaken_ = false;
    TaskList* list = BattleSystem::Instance().GetTaskList(0);
    if (list == nullptr || list->AddTask(&task_, 0x1100000, 4, 0x4000) == nullptr) return;
    list->SetTaskName(&task_, "NET MAIN");
    list->SetTaskCallback(&task_, &MainTask);
    *static_cast<TimedLockstep**>(list->GetTaskData(&task_)) = this;
  }
  void Stop() override { ReleaseTaskHandle(&task_); }
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}
  uint32_t GetPlayerInput(int32_t player) override { return player == 0 || player == 1 ? agreed_[player] : 0; }
  void SetLocalInput(int32_t, uint32_t) override {}
  void SendInputs() override {}
  void ArmIntrusion() override {}
  void DisarmIntrusion() override {}
  void CloseLanMatch() override {}
  int32_t IsLanMatchReady() override { return 1; }
  void FinishLanMatch() override {}
  void StartCardUpdate() override {}
  int32_t IsCardUpdateDone() override { return 1; }
  int32_t CheckSkip() override { return 0; }

 private:
  static void MainTask(TaskHandle* handle) {
    (*static_cast<TimedLockstep**>(GetTaskHandleData(handle)))->Step();
  }

  // The phase and both vitalities: an event between two played frames when they change.
  uint32_t EventWord() const {
    BattleSystem& battle = BattleSystem::Instance();
    uint32_t word = static_cast<uint32_t>(battle.GetPhase());
    for (int32_t p = 0; p < 2; ++p) {
      Fixed vitality = 0;
      if (Character* c = battle.GetCharacter(p)) c->GetVitality(&vitality);
      word = word * 31u + static_cast<uint32_t>(vitality);
    }
    return word;
  }

  void Step() {
    BattleSystem& battle = BattleSystem::Instance();
    if (!waitsTaken_) {
      waitsTaken_ = true;
      waits_ += timing_.waitsBefore(round_, frame_);
      const uint32_t events = EventWord();
      if (frame_ > 0 && events != lastEvents_) waits_ += timing_.waitsAfterEvents;
      lastEvents_ = events;
    }
    if (waits_ > 0) {
      --waits_;
      battle.RaiseHaltFlags(kHaltNetWait);
      return;
    }
    lines_->push_back(StateLine{round_, frame_, HashBattleState(battle)});
    agreed_[0] = InputWord(0, round_, frame_);
    agreed_[1] = InputWord(1, round_, frame_);
    ++frame_;
    waitsTaken_ = false;
    battle.ClearHaltFlags(kHaltNetWait);
  }

  const CabinetTiming& timing_;
  std::vector<StateLine>* lines_;
  TaskHandle task_ = nullptr;
  int32_t round_ = -1;
  int32_t frame_ = 0;
  int32_t waits_ = 0;
  bool waitsTaken_ = false;
  uint32_t lastEvents_ = 0;
  uint32_t agreed_[2] = {};
};

// The module factory reaches the run's timing and state lines through these.
const CabinetTiming* gTiming = nullptr;
std::vector<StateLine>* gLines = nullptr;
BattleModule* CreateTimedLockstep() { return new TimedLockstep(*gTiming, gLines); }

constexpr int32_t kRunFrameLimit = 60000;

class LanLockstepTiming : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = new TempDataRoot; }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  void StartServices() {
    services_.Start();
    BattleSystem::Instance().SetModuleFactory(kModuleNetSync, &CreateTimedLockstep);
  }

  // The setup two cabinets agree on for a LAN battle: player 0 on this cabinet, player 1 on the
  // other, best of three rounds of 20 seconds.
  bool Load() {
    builder_.SetBattleMode(0);
    builder_.SetLanFlag(1);
    builder_.SetStage(2);
    builder_.SetRandomSeed(24680);
    builder_.SetRoundTime(FixedFromInt(20));
    builder_.SetMusicId(2);
    const int32_t ids[2] = {3, 5};
    for (int32_t p = 0; p < 2; ++p) {
      builder_.SetCharacterId(p, ids[p]);
      builder_.SetCostume(p, 0);
      builder_.SetColour(p, p);
      builder_.SetPlayerKind(p, p);
      builder_.SetPadIndex(p, p);
    }
    return MatchServices::LoadAndStart(builder_);
  }

  // One whole match with the given timing; its state lines.
  std::vector<StateLine> Play(const CabinetTiming& timing) {
    std::vector<StateLine> lines;
    gTiming = &timing;
    gLines = &lines;
    StartServices();
    EXPECT_TRUE(Load());
    BattleSystem& battle = BattleSystem::Instance();
    for (int32_t i = 0; i < kRunFrameLimit && !battle.IsFinished(); ++i) {
      for (int32_t k = 0; k < timing.soundUpdatesPerFrame; ++k) platform::CriKitUpdate();
      battle.RunUpdate();
      if (timing.drawEvery > 0 && i % timing.drawEvery == 0) battle.RunRender();
    }
    EXPECT_TRUE(battle.IsFinished()) << "phase " << battle.GetPhase();
    services_.Stop(builder_);
    gTiming = nullptr;
    gLines = nullptr;
    return lines;
  }

  static TempDataRoot* data_;
  MatchServices services_;
  BattleSetupBuilder builder_;
};

TempDataRoot* LanLockstepTiming::data_ = nullptr;

TEST_F(LanLockstepTiming, WaitsDrawsAndSoundTimingLeaveEveryStateLineAlike) {
  const std::vector<StateLine> steady = Play(kSteady);
  const std::vector<StateLine> waiting = Play(kWaiting);
  ASSERT_GT(steady.size(), 0u);
  EXPECT_GE(steady.back().round, 1) << "the match reaches its second round";
  const size_t common = steady.size() < waiting.size() ? steady.size() : waiting.size();
  for (size_t i = 0; i < common; ++i) {
    ASSERT_EQ(steady[i], waiting[i]) << "first split at round " << steady[i].round << " frame "
                                     << steady[i].frame << " (line " << i << ")";
  }
  EXPECT_EQ(steady.size(), waiting.size());
}

}  // namespace
