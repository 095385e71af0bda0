#include "BattleTestWorld.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "battle/InputReplay.h"
#include "battle/ResourceModuleRegistry.h"
#include "core/TaskHandle.h"

// Set by the world's constructor and cleared by its destructor. Modules, the task callback and
// RecordPhase reach the world only through it, and most of them skip their work while it is null.
BattleTestWorld* gWorld = nullptr;

namespace {

// Holds every entry in call order, across all modules and HUD parts. It is emptied each time a
// world is constructed.
std::vector<std::string> gLog;

// Formats into a 96-byte buffer, so longer text is cut short by snprintf. Arguments the format
// does not use are ignored, and missing ones default to zero. For example, Format("load %d", 3)
// gives "load 3".
std::string Format(const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
  char text[96];
  std::snprintf(text, sizeof(text), format, a, b, c);
  return text;
}

// ---- tasks of the test modules ----

class TestTaskOwner {
 public:
  virtual ~TestTaskOwner() = default;
  virtual void RunTask(int32_t which) = 0;
};

struct TestTaskData {
  TestTaskOwner* owner;
  int32_t which;
  int32_t list;
  const char* name;
};
// Start copies this struct into each task's data area, and the assertion stops the build if its
// fields grow past 32 bytes.
static_assert(sizeof(TestTaskData) <= 32);

// Reads back the payload written at Start. List 0 tasks record their name and the battle clock at
// the moment they ran. List 1 tasks record the world frame with their name. Then `which`, the
// entry's index in its module's task table, is passed to RunTask.
void RunTestTask(TaskHandle* handle) {
  TestTaskData* data = static_cast<TestTaskData*>(GetTaskHandleData(handle));
  if (data == nullptr) return;
  if (gWorld != nullptr && data->list == 0) {
    gWorld->updateRuns.push_back(data->name);
    gWorld->clockSeen.push_back(gWorld->battle.GetClock());
  }
  if (gWorld != nullptr && data->list == 1) gWorld->renderRuns.emplace_back(gWorld->frame, data->name);
  data->owner->RunTask(data->which);
}

// One task to register: the task list index (0 and 1 are the two lists RunTestTask records), then
// the key, groups and attributes passed unchanged to AddTask, and a display name.
struct TaskEntry {
  int32_t list;
  uint32_t key;
  uint32_t groups;
  uint32_t attributes;
  const char* name;
};

// A module of the test world: logs its lifecycle, registers its tasks at Start and releases them
// at Stop.
template <class Base>
class Logged : public Base, public TestTaskOwner {
 public:
  // index is the module slot, and it appears in every log entry this module writes.
  Logged(int32_t index, std::vector<TaskEntry> tasks) : index_(index), tasks_(std::move(tasks)) {}
  ~Logged() override { Log(Format("release %d", index_)); }

  void Load(const BattleSetup*) override {
    Log(Format("load %d", index_));
    OnLoad();
  }
  // Logs on every poll, so a module that is polled several times leaves several "ready" entries.
  int32_t IsReady() override {
    Log(Format("ready %d", index_));
    return Ready();
  }
  // A missing list or a failed AddTask skips that entry silently. handles_ can then be shorter
  // than tasks_, but each registered task keeps its own index into tasks_ as `which`.
  void Start(const RoundStartInfo* info) override {
    Log(Format("start %d round %d", index_, info->roundIndex));
    BattleSystem& battle = BattleSystem::Instance();
    for (size_t i = 0; i < tasks_.size(); ++i) {
      const TaskEntry& entry = tasks_[i];
      TaskList* list = battle.GetTaskList(entry.list);
      if (list == nullptr) continue;
      TaskHandle handle = nullptr;
      if (list->AddTask(&handle, entry.key, entry.groups, entry.attributes) == nullptr) continue;
      list->SetTaskName(&handle, entry.name);
      list->SetTaskCallback(&handle, &RunTestTask);
      *static_cast<TestTaskData*>(list->GetTaskData(&handle)) = {this, static_cast<int32_t>(i),
                                                                 entry.list, entry.name};
      // Kept so Stop can release exactly the tasks that were registered.
      handles_.push_back(handle);
    }
  }
  void Stop() override {
    Log(Format("stop %d", index_));
    // Clearing afterwards means a later Stop or a new Start never releases a handle twice.
    for (TaskHandle& handle : handles_) ReleaseTaskHandle(&handle);
    handles_.clear();
  }
  void Unload() override { Log(Format("unload %d", index_)); }
  void Restart(const RoundStartInfo* info) override {
    Log(Format("restart %d", index_));
    Base::Restart(info);
  }
  void Notify(int32_t event, intptr_t, void*) override { Log(Format("notify %d %d", index_, event)); }
  // Modules with no task behaviour keep this no-op, so their tasks only show up in the run
  // records.
  void RunTask(int32_t) override {}

 protected:
  // Hooks for subclasses: OnLoad runs inside Load after logging, and Ready supplies IsReady's
  // result.
  virtual void OnLoad() {}
  virtual int32_t Ready() { return 1; }

  int32_t index_;
  std::vector<TaskEntry> tasks_;
  std::vector<TaskHandle> handles_;
};

class TestCharacterManager final : public Logged<CharacterManager> {
 public:
  TestCharacterManager()
      : Logged(kModuleCharacters, {{0, 0x2000000, 4, 0x201, "CHR PRECOLI"},
                                   {0, 0x2200000, 4, 0x201, "CHR COLI"},
                                   {0, 0x2300000, 4, 0x201, "CHR EXEC"},
                                   {0, 0x2500000, 4, 0x201, "CHR ROUT"},
                                   {0, 0x2f00000, 4, 0x201, "CHR SYNC"},
                                   {1, 0x5000000, 4, 0x200, "CHR DRAW"}}) {
    // Both characters are published into gWorld->characters at once, so tests can inspect them
    // while the battle runs. The destructor clears those slots before deleting.
    for (int32_t p = 0; p < 2; ++p) {
      characters_[p] = new TestCharacter(p);
      gWorld->characters[p] = characters_[p];
    }
  }
  ~TestCharacterManager() override {
    for (int32_t p = 0; p < 2; ++p) {
      if (gWorld != nullptr) gWorld->characters[p] = nullptr;
      delete characters_[p];
    }
  }
  Character* GetCharacter(int32_t player) override {
    const int32_t count = BattleSystem::Instance().GetPlayerCount();
    // Bounded by both the battle's player count and the array. For example, player 1 with a player
    // count of 1 gives nullptr.
    return (player >= 0 && player < count && player < 2) ? characters_[player] : nullptr;
  }
  void HandleEvent(int32_t event, int32_t* argument) override {
    // The argument is used as a player index to pick the target. Any value other than 0 or 1
    // leaves target null, so the per-player events below do nothing.
    const int32_t arg = *argument;
    Log(Format("chara %d %d", event, arg));
    TestCharacter* target = (arg == 0 || arg == 1) ? characters_[arg] : nullptr;
    switch (event) {
      case kCharaEventControl:
        // Here the argument is not a player: it becomes the control value of both characters.
        for (TestCharacter* c : characters_) c->control = arg;
        break;
      case kCharaEventEntrance:
        if (target) target->StartSequence(gWorld->entranceFrames);
        break;
      case kCharaEventRoundStart:
        // Each round start reloads the gauges from the player setup and clears any defeat left
        // over from the previous round.
        for (TestCharacter* c : characters_) {
          c->TakeRoundGauges();
          c->stateKind = kStateNeutral;
          c->defeated = 0;
          c->finishFlags = 0;
        }
        break;
      // Every win and loss outcome plays the same pose sequence, lasting gWorld->poseFrames, on
      // the chosen player.
      case kCharaEventRoundWin:
      case kCharaEventRoundWinTimeOver:
      case kCharaEventRoundLoss:
      case kCharaEventRoundLossVariant:
      case kCharaEventMatchWin:
      case kCharaEventRoundLoss2:
        if (target) target->StartSequence(gWorld->poseFrames);
        break;
      default: break;
    }
  }
  void RunTask(int32_t which) override {
    // Index 2 is the "CHR EXEC" entry, which is the task that counts down sequence frames.
    if (which == 2) {
      for (TestCharacter* c : characters_) c->Tick();
    }
  }

 private:
  TestCharacter* characters_[2] = {};
};

class TestStage final : public Logged<StageManager> {
 public:
  TestStage()
      : Logged(kModuleStage, {{0, 0x4000000, 0x10, 0x101, "STAGE MAIN"},
                              {1, 0x3000000, 0x10, 0x102, "STAGE MAIN"}}) {}
  void SetDimLevel(float level) override { gWorld->dimLevel = level; }
  void SetDrawMask(int32_t mask) override { gWorld->drawMask = mask; }
  void ApplyFog(GlobalShaderParams*) override {}
  void ApplyAmbientOcclusion(GlobalShaderParams*) override {}

 protected:
  // With abortDuringLoad the load lasts until the main thread has aborted the loading.
  void OnLoad() override {
    // Set stageLoading so the main thread knows the load is under way, then poll every millisecond
    // until the battle reports the abort.
    if (!gWorld->abortDuringLoad) return;
    gWorld->stageLoading.store(1);
    while (!BattleSystem::Instance().IsLoadingAborted()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int32_t Ready() override {
    // Counts polls down. With readyAfterFrames = 2, the first two polls return 0 (not ready) and
    // the third returns readyResult.
    if (gWorld->readyAfterFrames > 0) {
      --gWorld->readyAfterFrames;
      return 0;
    }
    return gWorld->readyResult;
  }
};

class TestVfx final : public Logged<VfxManager> {
 public:
  TestVfx()
      : Logged(kModuleVfx, {{0, 0x5000000, 0x100, 0x101, "VFX MAIN"},
                            {0, 0x5500000, 0x100, 0x101, "COLOR FADE MAIN"},
                            {1, 0x7000000, 0x100, 0x101, "VFX MAIN"}}) {}
  int32_t SpawnEffect(uint32_t effectId, const VfxSpawnParams* params) override {
    Log(Format("vfx %x owner %d", static_cast<int32_t>(effectId), params->player));
    // Always fails the spawn after logging the id in hex and the owning player.
    return -1;
  }
  void SetVisibleMask(int32_t mask) override { gWorld->vfxVisible = mask; }
};

class TestHud final : public Logged<HudManager> {
 public:
  TestHud()
      : Logged(kModuleHud, {{0, 0x7000000, 0x40, 0x101, "HUD ICON"},
                            {0, 0x7100000, 0x40, 0x101, "HUD COCKPIT"},
                            {0, 0x7200000, 0x40, 0x101, "HUD MESSAGE"},
                            {0, 0x7300000, 0x40, 0x101, "HUD ANNOUNCE"},
                            {0, 0x7400000, 0x40, 0x101, "HUD RESULT"},
                            {0, 0x7500000, 0x40, 0x100, "HUD PAUSE"},
                            {0, 0x7600000, 0x40, 0x101, "HUD CONTINUE"},
                            {1, 0xa100000, 0x40, 0x101, "HUD COCKPIT"}}) {}
  HudCockpit* GetCockpit() override { return &gWorld->hud.cockpit; }
  HudMessage* GetMessage() override { return &gWorld->hud.message; }
  HudAnnounce* GetAnnounce() override { return &gWorld->hud.announce; }
  HudResult* GetResult() override { return &gWorld->hud.result; }
  HudContinue* GetContinue() override { return &gWorld->hud.continuePart; }
  HudIcon* GetIcon() override { return &gWorld->hud.icon; }
  void SetVisibleParts(uint32_t mask, int32_t on) override {
    Log(Format("hud visible %d %d", static_cast<int32_t>(mask), on));
  }
  void EndRound() override { Log("hud endround"); }
  int32_t OpenPause(int32_t player) override {
    Log(Format("pause open %d", player));
    // The pause opens with no choice made; a test sets hud.pause.choice to answer it.
    gWorld->hud.pause = TestPause{1, player, kPauseChoiceNone};
    return 1;
  }
  int32_t IsPauseOpen() const override { return gWorld->hud.pause.open; }
  int32_t GetPauseChoice() const override { return gWorld->hud.pause.choice; }
  void RunTask(int32_t which) override {
    // Index 3 is "HUD ANNOUNCE". It counts down the busy time that TestAnnounce::Queue starts, one
    // step per run, and stops at zero.
    if (which == 3 && gWorld->hud.announce.busyFrames > 0) --gWorld->hud.announce.busyFrames;
  }
};

class TestCamera final : public Logged<CameraManager> {
 public:
  TestCamera() : Logged(kModuleCamera, {{0, 0x3100000, 4, 0x801, "CAM MAIN"}}) {}
  // No camera object exists here, so callers receive only the matrices and the eye and interest
  // points from the world.
  Camera* GetCamera() override { return nullptr; }
  const Mat44* GetViewProjection() override { return &matrix_; }
  void UpdateCameraMatrices(Mat44* view, Mat44* projection) override {
    *view = matrix_;
    Mat44Identity(*projection);
    // The projection is the identity except for this one entry, so it can be told apart from the
    // view matrix, which is matrix_.
    projection->m[3][2] = 7.0f;
  }
  void GetEyeAndInterest(Vec4* eye, Vec4* interest) override {
    *eye = gWorld->eye;
    *interest = gWorld->interest;
  }

 private:
  // A uniform scale by 2, used both as the view matrix and as the view-projection.
  Mat44 matrix_ = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
};

class TestLights final : public Logged<BattleLightManager> {
 public:
  TestLights() : Logged(kModuleLights, {{0, 0x6000000, 0x10, 0x201, "LIGHT MAIN"}}) {}
  LightManager* GetLightManager() override { return nullptr; }
};

class TestSound final : public Logged<BattleSoundManager> {
 public:
  TestSound() : Logged(kModuleSound, {{0, 0x1500000, 4, 0x2001, "SND MAIN"}}) {}
  void SetPauseState(uint32_t word) override { gWorld->pauseState = word; }
  BattleSoundHandle PlaySound(BattleSoundHandle* out, int32_t channel, int32_t sheet, int32_t cue,
                              int32_t flags, const Vec4*) override {
    Log(Format("snd %d %d %d", channel, cue, flags));
    *out = sheet == kSystemSoundSheet && cue >= 0 ? static_cast<BattleSoundHandle>(cue) : kEmptySoundHandle;
    return *out;
  }
  void StopAllSounds() override { Log("snd stopall"); }
  void PlayBgm(int32_t startCue) override { Log(Format("bgm play %d", startCue)); }
  void StopBgm() override { Log("bgm stop"); }
  void RequestBgmLayer(int32_t layer, int32_t) override { gWorld->musicLayer = layer; }
  float GetBgmVolume() override { return volume_; }
  void SetBgmVolume(float volume) override {
    volume_ = volume;
    // Logged in truncated hundredths: a volume of 0.755 logs as "bgm volume 75".
    Log(Format("bgm volume %d", static_cast<int32_t>(volume * 100)));
  }
  void FadeBgm(float, float to, float, float duration, int32_t stop) override {
    Log(Format("bgm fade %d %d %d", static_cast<int32_t>(to * 100), static_cast<int32_t>(duration), stop));
  }
  int32_t QueueNarration(int32_t line, int32_t side, int32_t) override {
    Log(Format("narration %d %d", line, side));
    return 0;
  }

 private:
  float volume_ = 1.0f;
};

class TestEffectObjects final : public Logged<EffectObjectManager> {
 public:
  TestEffectObjects()
      : Logged(kModuleEffectObjects, {{0, 0x2100000, 4, 0x1001, "EFC PRECOLI"},
                                      {0, 0x2400000, 4, 0x1001, "EFC EXEC"}}) {}
  int32_t TestStateWord(int32_t, uint32_t) override { return 0; }
};

// The command module: hands both players' words to the replay and lets them deal damage.
class TestCommands final : public Logged<BattleModule> {
 public:
  TestCommands()
      : Logged(kModuleCommands, {{0, 0x1000000, 4, 0x401, "CMD PRE"},
                                 {0, 0x1400000, 4, 0x401, "CMD POST"}}) {}
  void RunTask(int32_t which) override {
    // Index 1 is "CMD POST". Without an input callback the task does nothing.
    if (which != 1 || !gWorld->input) return;
    uint32_t words[2] = {};
    gWorld->input(gWorld->frame, &words[0], &words[1]);
    // The replay may rewrite the words, so what is recorded and dealt below is the processed pair.
    // It is recorded player 0 first, then player 1.
    InputReplay::Instance().ProcessInputs(&words[0], &words[1]);
    gWorld->processedInputs.push_back(words[0]);
    gWorld->processedInputs.push_back(words[1]);
    if (gWorld->inputDeals) Deal(words);
  }

 private:
  // Each player's word is an attack on the other: its low six bits are damage, scaled by one draw
  // of the battle's random numbers; bit 0x40 finishes with a super move.
  static void Deal(const uint32_t* words) {
    BattleSystem& battle = BattleSystem::Instance();
    // No damage is dealt outside the fighting state, even when words carry attack bits.
    if (!battle.IsFighting()) return;
    for (int32_t p = 0; p < 2; ++p) {
      TestCharacter* attacker = gWorld->Chara(p);
      TestCharacter* defender = gWorld->Chara(1 - p);
      // Player 0 strikes before player 1 within a frame, so a knockout by player 0 is already set
      // when player 1's turn is checked.
      if (attacker == nullptr || defender == nullptr || !attacker->control || defender->defeated) continue;
      if ((words[p] & 0x3F) == 0) continue;
      // For example, word 0x45 gives base damage 5. If the draw is 7, then 7 % 3 is 1, and the
      // damage is 5 × 2 = 10. Bit 0x40 is also set, so a knockout from this hit is flagged as a
      // super finish.
      const int32_t damage = static_cast<int32_t>(words[p] & 0x3F) * (1 + battle.GetRandom()->NextUInt() % 3);
      RoundJudge* judge = battle.GetRoundJudge();
      judge->AwardBonus(p, 0);
      judge->AddScore(p, 0, 0x10, damage, 0);
      judge->AddStatistic(p, 12, damage, 0);
      defender->gauges[0] -= FixedFromInt(damage);
      // The second gauge loses half the damage, rounded down by integer division: 5 damage takes
      // 2.
      defender->gauges[1] -= FixedFromInt(damage / 2);
      if (defender->gauges[0] <= 0) defender->Knockout((words[p] & 0x40) ? kFinishFlagSuper : 0);
    }
  }
};

class TestNetSync final : public Logged<NetSyncManager> {
 public:
  // A "NET MAIN" that waits for another cabinet keeps running while the battle is halted, as the
  // networked form does.
  TestNetSync()
      : Logged(kModuleNetSync,
               {{0, 0x1100000, 4, gWorld->netWaits ? 0x4000u : 0x4001u, "NET MAIN"}}) {}
  void RunTask(int32_t) override {
    if (!gWorld->netWaits) return;
    // The halt flag follows the callback on every run. It is raised while the callback says to
    // wait for the given frame and cleared as soon as it does not.
    if (gWorld->netWaits(gWorld->frame)) {
      gWorld->battle.RaiseHaltFlags(kHaltNetWait);
    } else {
      gWorld->battle.ClearHaltFlags(kHaltNetWait);
    }
  }
  uint32_t GetPlayerInput(int32_t) override { return 0; }
  void SetLocalInput(int32_t, uint32_t) override {}
  void SendInputs() override {}
  void ArmIntrusion() override { Log("net arm"); }
  void DisarmIntrusion() override { Log("net disarm"); }
  void CloseLanMatch() override { Log("net close"); }
  int32_t IsLanMatchReady() override { return 1; }
  void FinishLanMatch() override { Log("net finish"); }
  void StartCardUpdate() override { Log("net cards"); }
  int32_t IsCardUpdateDone() override { return gWorld->netCardDone; }
  int32_t CheckSkip() override { return gWorld->netSkip; }
};

class TestCom final : public Logged<BattleModule> {
 public:
  TestCom() : Logged(kModuleCom, {{0, 0x1600000, 4, 0x8001, "COM MAIN"}}) {}
};

template <class Module>
BattleModule* Make(int32_t index) {
  // Returns null when the slot's bit is clear. For example, moduleMask 0x101 builds only the
  // character manager (bit 0) and the command module (bit 8).
  if (gWorld == nullptr || !(gWorld->moduleMask & (1u << index))) return nullptr;
  return new Module;
}

// Indexed by module slot. Each lambda passes its own slot number, which must match that slot's bit
// in moduleMask.
const BattleModuleFactory kFactories[kBattleModuleCount] = {
    [] { return Make<TestCharacterManager>(0); }, [] { return Make<TestStage>(1); },
    [] { return Make<TestVfx>(2); },              [] { return Make<TestHud>(3); },
    [] { return Make<TestCamera>(4); },           [] { return Make<TestLights>(5); },
    [] { return Make<TestSound>(6); },            [] { return Make<TestEffectObjects>(7); },
    [] { return Make<TestCommands>(8); },         [] { return Make<TestNetSync>(9); },
    [] { return Make<TestCom>(10); },
};

class TestFadeOverlay final : public BattleFadeOverlay {
 public:
  // Counts calls only, so tests can check that the fade overlay is updated and drawn.
  void Update(float) override { ++gWorld->environment.fadeUpdates; }
  void Draw(float) override { ++gWorld->environment.fadeDraws; }
};

}  // namespace

void Log(const std::string& entry) { gLog.push_back(entry); }
std::vector<std::string>& TestLog() { return gLog; }
void ClearTestLog() { gLog.clear(); }

// Keeps the entries whose text begins with prefix, in log order. For example, "round" matches
// "round number 2". An empty prefix returns the whole log.
std::vector<std::string> LogEntries(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : gLog) {
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

// ---- character ----

TestCharacter::TestCharacter(int32_t p) : player(p) {
  // Player 0 stands at x = -1.5 and player 1 at x = 1.5. Every point starts one unit up on that
  // side.
  const float x = p == 0 ? -1.5f : 1.5f;
  for (Vec4& point : points) point = {x, 1.0f, 0.0f, 1.0f};
  focus = {x, 0.0f, 0.0f, 1.0f};
}

const Vec4* TestCharacter::GetPointPosition(int32_t point) {
  // An out-of-range index falls back to point 0 rather than reading past the array.
  return &points[(point < 0 || point >= kCharacterPointCount) ? 0 : point];
}

int32_t TestCharacter::EndRound() {
  ++endRounds;
  Log(Format("chara endround %d", player));
  return 0;
}

void TestCharacter::StartSequence(int32_t frames) {
  stateKind = kStateSequence;
  sequenceFrames = frames;
}

void TestCharacter::Tick() {
  if (stateKind == kStateSequence && sequenceFrames > 0) --sequenceFrames;
}

void TestCharacter::TakeRoundGauges() {
  const BattlePlayerSetup* setup = BattleSystem::Instance().GetPlayerSetup(player);
  if (setup == nullptr) return;
  // Reads ten consecutive Fixed values starting at vitality as five pairs: a starting value, then
  // a maximum. With no setup for this player, the previous gauges stay.
  const Fixed* pairs = &setup->vitality;
  for (int32_t g = 0; g < 5; ++g) {
    gauges[g] = pairs[2 * g];
    maxima[g] = pairs[2 * g + 1];
  }
}

void TestCharacter::Knockout(uint32_t flags) {
  defeated = 1;
  finishFlags = flags;
  // The first two gauges are zeroed as well, so a knockout leaves no vitality even if damage left
  // it positive.
  gauges[0] = gauges[1] = 0;
  stateKind = kStateDown;
}

// ---- HUD parts ----

void TestCockpit::SetWinIcon(int32_t player, int32_t icon, int32_t kind) {
  Log(Format("winicon %d %d %d", player, icon, kind));
}
void TestCockpit::SetWins(int32_t player, int32_t wins) { Log(Format("wins %d %d", player, wins)); }
void TestAnnounce::SetRoundNumber(int32_t round) { Log(Format("round number %d", round)); }
void TestAnnounce::SetWinner(int32_t player) { Log(Format("announce winner %d", player)); }
void TestAnnounce::Queue(int32_t kind) {
  Log(Format("announce %d", kind));
  // Starts the busy time that the HUD's "HUD ANNOUNCE" task counts down once per run.
  busyFrames = announceFrames;
}
void TestAnnounce::Clear() {
  Log("announce clear");
  busyFrames = 0;
}
void TestMessage::PushBonus(int32_t row, int32_t subKind, int32_t points) {
  Log(Format("bonus %d %d %d", row, subKind, points));
}
void TestResult::Show(const HudResultData* data) {
  // Keeps a copy of the result data so tests can inspect it after the call returns.
  last = *data;
  Log(Format("result show %d", data->player));
}
void TestContinue::Show(int32_t side) { Log(Format("continue show %d", side)); }
void TestContinue::SetCount(int32_t count, int32_t restart) {
  Log(Format("continue count %d %d", count, restart));
}
void TestIcon::ShowPlayerIcon(int32_t player) { Log(Format("icon player %d", player)); }
void TestIcon::ShowCardNotice(int32_t player, int32_t notice) {
  Log(Format("icon card %d %d", player, notice));
}
void TestIcon::HideCardNotice(int32_t player, int32_t notice) {
  Log(Format("icon card hide %d %d", player, notice));
}
void TestIcon::ShowCurrency(int32_t player, uint32_t amount) {
  Log(Format("icon currency %d %d", player, static_cast<int32_t>(amount)));
}
void TestIcon::HideCurrency(int32_t player) { Log(Format("icon currency hide %d", player)); }

// ---- environment ----

void TestEnvironment::StoreMatchResult(const BattleRecord& record) {
  // Copies the whole record byte for byte. snapshots counts how many times a result was stored.
  std::memcpy(&snapshot, &record, sizeof(BattleRecord));
  ++snapshots;
}

int32_t TestEnvironment::SetEntryState(int32_t side, int32_t state) {
  // Returns 0, without logging, for a side outside 0–1 or for a state that is already set. Only
  // real changes are logged.
  if (side < 0 || side > 1 || entry[side] == state) return 0;
  entry[side] = state;
  Log(Format("entry %d %d", side, state));
  return 1;
}

void TestEnvironment::ContinuePlay(int32_t side) {
  // side & 1 keeps the index within two sides: side 3 writes side 1.
  entry[side & 1] = kEntryPlaying;
  continueState[side & 1] = kContinueCounting;
  Log(Format("continue play %d", side));
}

void TestEnvironment::OfferContinue(int32_t side) {
  entry[side & 1] = kEntryContinueOffered;
  continueState[side & 1] = kContinueCounting;
  // Starts the countdown that Tick runs down while the offer stands.
  continueFrames[side & 1] = offerFrames;
  Log(Format("offer %d", side));
}

void TestEnvironment::EndContinue(int32_t side) {
  entry[side & 1] = kEntryContinueEnded;
  Log(Format("end continue %d", side));
}

void TestEnvironment::NotifyContinueEnded(int32_t side) { Log(Format("bridge ended %d", side)); }
void TestEnvironment::NotifyGameOver(int32_t side) { Log(Format("bridge gameover %d", side)); }
void TestEnvironment::NotifyVersusResult(int32_t winner, int32_t character0, int32_t character1) {
  Log(Format("bridge versus %d %d %d", winner, character0, character1));
}

BattleFadeOverlay* TestEnvironment::CreateFadeOverlay() { return new TestFadeOverlay; }

// For example, with offerFrames 10 and acceptAtFrame 7, the third tick brings the count to 7 and
// accepts. If acceptAtFrame is 0, reaching 0 matches that test first and accepts instead of
// declining. An ended entry becomes idle on the following tick.
void TestEnvironment::Tick() {
  for (int32_t side = 0; side < 2; ++side) {
    if (entry[side] == kEntryContinueOffered && continueState[side] == kContinueCounting) {
      --continueFrames[side];
      if (continueFrames[side] == acceptAtFrame) {
        continueState[side] = kContinueAccepted;
      } else if (continueFrames[side] <= 0) {
        continueState[side] = kContinueDeclined;
      }
    } else if (entry[side] == kEntryContinueEnded) {
      entry[side] = kEntryIdle;
    }
  }
}

// ---- world ----

namespace {

void RecordPhase(int32_t phase) {
  if (gWorld == nullptr) return;
  // phases and phaseFrames stay parallel, so entry i of phaseFrames is the frame on which phase i
  // was reported.
  gWorld->phases.push_back(phase);
  gWorld->phaseFrames.push_back(gWorld->frame);
}

}  // namespace

BattleTestWorld::BattleTestWorld() : battle(BattleSystem::Instance()) {
  // Set before anything else, so module factories called from here on find this world.
  gWorld = this;
  ClearTestLog();
  battle.SetEnvironment(&environment);
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, kFactories[i]);
  battle.SetPhaseObserver(&RecordPhase);
  // No data files exist in this world: the resource entries that read them stand aside, so a
  // missing file is not a failed load. A test may still put its own module in the HUD's place.
  for (int32_t entry : {1, 2, 3, 5}) {
    // Each of these entries now returns no module, so no data file is read for them.
    ResourceModuleRegistry::Instance().SetEntry(entry, []() -> ResourceModule* { return nullptr; });
  }
  battle.Initialize();
}

BattleTestWorld::~BattleTestWorld() {
  // Shutdown runs while gWorld still points here, so module destructors that touch the world, such
  // as the character manager's, find it valid.
  battle.Shutdown();
  battle.SetEnvironment(nullptr);
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  battle.SetPhaseObserver(nullptr);
  ResourceModuleRegistry::Instance().RestoreDefaultEntries();
  gWorld = nullptr;
}

void BattleTestWorld::FillBuilder(BattleSetupBuilder* builder) {
  builder->SetBattleMode(0);
  builder->SetStage(2);
  builder->SetRandomSeed(12345);
  for (int32_t p = 0; p < 2; ++p) {
    builder->SetCharacterId(p, 3 + p);
    builder->SetCostume(p, 0);
    builder->SetColour(p, 0);
  }
  // The remaining defaults are fixed so runs are repeatable: mode 0, stage 2, random seed 12345,
  // characters 3 and 4, and costume and colour 0.
  builder->SetPlayerKind(1, 2);
}

bool BattleTestWorld::StartBattle(BattleSetupBuilder* builder) {
  // A negative Setup result fails at once, without polling the loader.
  if (battle.Setup(builder) < 0) return false;
  // The loader thread runs beside the polls; give it up to about ten seconds.
  for (int32_t i = 0; i < 10000; ++i) {
    // LoadStep returning 1 is the only way to reach Start. If ten thousand polls pass without it,
    // false is returned and the battle is left unstarted.
    if (battle.LoadStep() == 1) {
      battle.Start();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void BattleTestWorld::RunFrame() {
  // Incremented before the update, so tasks and phase records in this frame see the new frame
  // number.
  ++frame;
  battle.RunUpdate();
  battle.RunRender();
  // The environment ticks after render, so a continue decision made here is seen by the next
  // frame's update.
  environment.Tick();
}

bool BattleTestWorld::RunUntil(const std::function<bool()>& done, int32_t limit) {
  for (int32_t i = 0; i < limit; ++i) {
    // done is checked before each frame and once more after the last one. limit 0 only evaluates
    // done, and at most limit frames run.
    if (done()) return true;
    RunFrame();
  }
  return done();
}
