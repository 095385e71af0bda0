#pragma once
// The host of one battle. Every battle module, character, stage object, effect and HUD part
// reaches the rest of the battle through this singleton: the eleven modules, the two per-frame
// task lists "BATTLE UPDATE" and "BATTLE RENDER", the setup copies, the round judge, the round
// flow, the frame clock with freeze and slow motion, the battle's random numbers and the results
// record. A scene drives it: Setup, LoadStep each frame until it answers 1, Start, RunUpdate and
// RunRender each frame, then Stop and End.
#include <atomic>
#include <cstdint>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "core/Fixed.h"
#include "core/Mat44.h"
#include "core/Random.h"
#include "core/Result.h"
#include "core/Vec4.h"
#include "input/InputReader.h"
#include "platform/system/Thread.h"

class BattleEnvironment;
class BattleFadeOverlay;
class BattleSetupBuilder;
class Camera;
class Character;
class DeferredCreationQueue;
class LightManager;
class RoundJudge;
class TaskList;
#include "core/Task.h"

// Battle states.
enum BattleState : int32_t {
  kBattleNotSetUp = 0,
  kBattleWaitingResources = 1,
  kBattleLoading = 2,
  kBattleLoaded = 3,
  kBattleStarted = 5,
  kBattleFinished = 6,
  kBattleStopped = 7,
  kBattleRefused = 8,  // the last Setup was refused; LoadStep reports 0x80000002 until another
};

// Round-flow phases.
enum BattlePhase : int32_t {
  kPhaseEntrance = 0,
  kPhaseRoundStart = 1,
  kPhaseFight = 2,
  kPhaseRoundEnd = 3,
  kPhaseRoundResult = 4,
  kPhaseMatchWinner = 5,
  kPhaseMatchDrawOrLoss = 6,
  kPhaseContinue = 7,
  kPhaseGameOver = 8,
  kPhaseMatchStart = 9,
  kPhaseMatchEnd = 10,
  kPhaseMatchRestart = 11,
  kPhaseMatchDecided = 12,
  kPhaseRoundPass = 13,
  kPhaseRoundDecided = 14,
  kPhaseIdle = 15,
  kPhaseCount = 16,
};

// Restart kinds of Start and "SYS START".
enum BattleRestartKind : int32_t {
  kRestartNewMatch = 0,
  kRestartMatch = 1,
  kRestartNextRound = 2,
};

// Outcome words read by the scene.
enum BattleOutcome : int32_t {
  kOutcomeRunning = -1,
  kOutcomeKind0Won = 0,
  kOutcomeGameOver = 1,
  kOutcomeContinued = 2,
  kOutcomeMatchOver = 3,
  kOutcomeMode4Over = 4,
};

// Halt flags: any of kHaltPhaseMask stops the phase update; any of kHaltClockMask stops the
// clocks and pauses the pausable tasks.
constexpr uint32_t kHaltPhaseMask = 12;
constexpr uint32_t kHaltClockMask = 13;
// The halt flag of the pause menu: the clocks, the pausable tasks and the players' input stop.
constexpr uint32_t kHaltPause = 1;
// The halt flag of a frame that waits for the other cabinet's input.
constexpr uint32_t kHaltNetWait = 4;
// State flags ORed in by every "SYS MAIN".
constexpr uint32_t kStateFlagsDefault = 0x1110f;
constexpr uint32_t kStateFlagStageDrawn = 0x100;
constexpr uint32_t kStateFlagVfxVisible = 0x1000;

// Group mask of every module and system task of the battle lists.
constexpr uint32_t kBattleTaskGroups = 372;

// Task sort keys of the battle system's own tasks.
constexpr uint32_t kKeySysStart = 0x1200000;
constexpr uint32_t kKeySysMain = 0x1300000;
constexpr uint32_t kKeySysTrans = 0xff00000;
constexpr uint32_t kKeySysPredraw = 0x1000000;
constexpr uint32_t kKeySysPostdraw = 0xf000000;

// Frames of a fade step: one fifteenth of 1.0 per frame.
constexpr Fixed kFadeSpeed = 0x1111;

// A deferred creation queue of GPU resources (vertex buffers, index buffers, textures): while
// deferred, resources created on any thread are queued, and the main thread drains them.
class DeferredCreationQueue {
 public:
  virtual ~DeferredCreationQueue() = default;
  // 1 defer, 0 create at once.
  virtual void SetDeferred(int32_t deferred) = 0;
  // Creates queued resources until at most 0x400000 bytes of source data have been processed.
  virtual void Drain() = 0;
  virtual int32_t GetCount() = 0;
  // Drops every queued request (count 0, positions reset).
  virtual void Clear() = 0;
};

// The depth-of-field focus the battle asks of the post-effect pass: on during entrances and the
// winner's freeze, around the distance of the characters from the camera.
struct BattleFocus {
  int32_t on;
  float nearDistance;
  float farDistance;
  float blur;
};

// A module constructor; runs on the battle loader thread. Null when the module cannot be made.
using BattleModuleFactory = BattleModule* (*)();

class BattleSystem {
 public:
  struct PlayerList {
    int32_t count;
    uint32_t mask;
    int32_t members[kBattleMaxPlayers];
  };

  static BattleSystem& Instance();

  Result Initialize();
  void Shutdown();
  // 1 when the battle is set up and its resources are ready; 0 when the builder is incomplete or
  // the resources are not ready yet (LoadStep retries, or Setup may be called again); 0x80000002
  // for a setup that cannot be honoured: the battle does not start, the state is kBattleRefused
  // and LoadStep answers 0x80000002 until a later Setup is accepted.
  Result Setup(BattleSetupBuilder* builder);
  // 1 once loaded, 0 while waiting or loading, a negative result code when a resource failed
  // to load, 0x80000002 after a refused Setup.
  int32_t LoadStep();
  void Start();
  int32_t IsFinished() const { return state_ == kBattleFinished; }
  void Stop();
  void End();
  void RunUpdate();
  void RunRender();

  int32_t GetOutcome() const { return outcome_; }
  const BattleRecord* GetBattleRecord() const { return &record_; }
  BattleRecord* GetBattleRecord() { return &record_; }
  const BattlePlayerRecord* GetPlayerRecord(int32_t i) const { return &record_.players[i]; }
  BattleModule* GetModule(int32_t i) const { return modules_[i]; }
  const RoundStartInfo* GetRoundStartInfo() const { return &startInfo_; }
  const int32_t* GetPlayerStartInfo(int32_t i) const { return startInfo_.players[i]; }
  const BattleSetup* GetSetup() const { return activeSetup_; }
  const BattlePlayerSetup* GetPlayerSetup(int32_t i) const;
  // The common block (bytes 1088..1167) of the active setup.
  const int32_t* GetSetupCommon() const;
  int32_t GetBattleMode() const { return activeSetup_ ? activeSetup_->battleMode : -1; }
  int32_t IsLinkBattle() const { return activeSetup_ ? activeSetup_->lanFlag : -1; }
  int32_t GetPhase() const { return phase_; }
  int32_t GetPreviousPhase() const { return previousPhase_; }
  int32_t GetStep() const { return step_; }
  Fixed GetPhaseTimer() const { return phaseTimer_; }
  Fixed GetStepTimer() const { return stepTimer_; }
  int32_t GetState() const { return state_; }

  // Time services.
  void GetFrameStep(Fixed* out) const { *out = frameStep_; }
  float GetFrameStepF() const;
  void GetScaledFrameStep(Fixed* out) const;
  float GetScaledFrameStepF() const;
  void GetPlayerFrameStep(Fixed* out, int32_t player) const;
  float GetPlayerFrameStepF(int32_t player) const;
  Fixed GetClock() const { return clock_; }
  float GetFrameCounter() const { return frameCounter_; }

  Random* GetRandom() { return &random_; }
  TaskList* GetTaskList(int32_t i) const { return taskLists_[i]; }
  LightManager* GetLightManager() const;
  Camera* GetCamera() const;
  const Mat44* GetCameraMatrix() const;
  RoundJudge* GetRoundJudge() const { return judge_; }
  int32_t GetPlayerCount() const { return playerCount_; }
  int32_t GetOrderedPlayerIndex(int32_t i) const;
  Character* GetCharacter(int32_t i) const;
  const Vec4* GetBasePosition() const { return &basePosition_; }
  const Vec4* GetPreviousBasePosition() const { return &previousBasePosition_; }
  const Vec4* GetCameraCentre() const { return &cameraCentre_; }
  const Vec4* GetPreviousCameraCentre() const { return &previousCameraCentre_; }
  float GetEffectLevel() const { return effectLevel_; }
  float GetEffectFactorA() const { return effectFactorA_; }
  float GetEffectFactorB() const { return effectFactorB_; }
  InputReader* GetInputReader(int32_t i) const;
  InputReader* GetPlayerInputReader(int32_t player) const;
  void SetEffectFactorA(float x);
  void SetEffectFactorB(float x);
  int32_t IsBoundsCheckEnabled() const { return enableFlag1_; }
  int32_t IsPushCheckEnabled() const { return enableFlag2_; }
  uint32_t TestStateFlags(uint32_t mask) const { return stateFlags_ & mask; }
  void SetStateFlags(uint32_t mask) { stateFlags_ |= mask; }
  void ClearStateFlags(uint32_t mask) { stateFlags_ &= ~mask; }
  uint32_t TestHaltFlags(uint32_t mask) const { return haltFlags_ & mask; }
  // A change of the halt flags pauses or resumes the pausable tasks at once, so that the tasks
  // after the one that changed them (a frame that waits for the other cabinet is known only in
  // "NET MAIN") run in exactly the frames that play.
  void RaiseHaltFlags(uint32_t mask);
  void ClearHaltFlags(uint32_t mask);
  int32_t IsIntroSkippable() const;
  int32_t IsSkipRequested() const;
  void BeginFreeze(int32_t focus);
  void EndFreeze();
  int32_t IsFrozen() const { return frozen_; }
  int32_t SetPlayerSlowMotion(int32_t player, int32_t frames, int32_t scale);
  int32_t EndPlayerSlowMotion(int32_t player);
  int32_t IsAnySlowMotion() const { return slowMotionMask_ != 0; }
  int32_t IsPlayerSlowMotion(int32_t player) const;
  // The first hit of a combo against the designated player counts as a counter hit while its flag
  // word is 1 (set by the battle's training settings; -1 designates nobody).
  int32_t IsCounterForced(int32_t player) const { return player >= 0 && player == counterPlayer_ && counterFlag_ == 1; }
  void SetCounterForced(int32_t player, int32_t flag) {
    counterPlayer_ = player;
    counterFlag_ = flag;
  }
  // Flag bits raised by the characters' scripts, read by whoever asks.
  void RaiseScriptFlags(uint32_t bits) { scriptFlags_ |= bits; }
  uint32_t GetScriptFlags() const { return scriptFlags_; }
  void GetSlowMotionProgress(Fixed* out) const { *out = slowMotionProgress_; }
  void SetScrollHoldFlags(uint32_t bits) { scrollHoldBits_ |= bits; }
  int32_t GetPlayerOption(int32_t player, int32_t k) const;
  int32_t GetModeSetting(int32_t i) const;
  void SetModeSetting(int32_t i, int32_t value);
  void ResetModeSettings();
  int32_t IsPartnerSettingOn(int32_t player) const;

  int32_t GetHumanCount() const { return humans_.count; }
  int32_t GetHuman(int32_t i) const { return ListMember(humans_, i); }
  int32_t IsHuman(int32_t player) const { return IsListMember(humans_, player); }
  int32_t GetKind0Count() const { return kind0_.count; }
  int32_t GetKind0Player(int32_t i) const { return ListMember(kind0_, i); }
  int32_t IsKind0Player(int32_t player) const { return IsListMember(kind0_, player); }
  int32_t GetKind1Count() const { return kind1_.count; }
  int32_t GetKind1Player(int32_t i) const { return ListMember(kind1_, i); }
  int32_t IsKind1Player(int32_t player) const { return IsListMember(kind1_, player); }
  int32_t GetCpuCount() const { return cpus_.count; }
  int32_t GetCpuPlayer(int32_t i) const { return ListMember(cpus_, i); }
  int32_t IsCpuPlayer(int32_t player) const { return IsListMember(cpus_, player); }
  int32_t GetFinalEntranceCount() const { return finalEntrances_.count; }
  int32_t GetFinalEntrancePlayer(int32_t i) const { return ListMember(finalEntrances_, i); }
  int32_t IsFinalEntrancePlayer(int32_t player) const {
    return IsListMember(finalEntrances_, player);
  }
  int32_t IsHumanVersus() const;
  int32_t HasCpuPlayer() const { return cpus_.count > 0; }
  int32_t IsFinalBattle() const { return finalEntrances_.count > 0; }
  int32_t IsFighting() const { return phase_ == kPhaseFight; }
  int32_t IsMatchLimitForced() const;
  int32_t IsWinLimitReached() const;
  int32_t IsEffectFactorAHigh() const;
  void PlaySystemSound(int32_t cue);
  void StartMusic();

  // Round flow.
  // Told of every phase change, the idle phase included (debug displays, tests); null for none.
  using PhaseObserver = void (*)(int32_t phase);
  void SetPhaseObserver(PhaseObserver observer) { phaseObserver_ = observer; }
  void SetPhase(int32_t phase);
  void UpdatePhase();
  void RefreshRoundSetup();
  void Restart(int32_t kind);
  void ResetState(bool full);
  // Makes a setup the active one without requesting or loading anything, for characters driven
  // outside a loaded battle (tools and tests); ResetState(true) forgets it.
  void UseSetupDirectly(const BattleSetup& setup);

  // Frame services.
  float GetCameraDistance() const;
  Fixed GetRoundEndTimeFactor() const { return roundEndTimeFactor_; }
  Fixed GetStageDimLevel() const { return stageDimLevel_; }
  Fixed GetGameSpeedFactor() const { return gameSpeedFactor_; }
  void GetSlowMotionScale(Fixed* out) const { *out = combinedSlowFactor_; }
  int32_t GetFadeState() const { return fadeState_; }
  const BattleFocus* GetFocus() const { return &focus_; }
  Fixed GetFadeLevel() const { return fadeLevel_; }

  // Loading.
  int32_t CheckResources();
  void CreateTaskLists();
  int32_t UpdateLoading();
  void AbortLoading();
  int32_t GetLoadStep() const { return loadStep_; }
  // The loader's abort flag; the only word the loader thread shares with the main thread.
  int32_t IsLoadingAborted() const { return loaderAbort_.load(); }

  // Neighbours. The environment is the game around the battle (null: standalone); module
  // factories build the modules on the loader thread (a null factory leaves the module absent);
  // the creation queues are the GPU pools' deferred queues (null: the pool's own queue).
  void SetEnvironment(BattleEnvironment* environment);
  // The installed environment, or the standalone one; never null.
  BattleEnvironment* GetEnvironment() const { return Env(); }
  void SetModuleFactory(int32_t index, BattleModuleFactory factory);
  // Puts a module into its slot without loading, as UseSetupDirectly does for the setup (tests
  // and tools drive the module themselves; ResetState(true) empties the slots again).
  void InstallModuleDirectly(int32_t index, BattleModule* module) {
    if (index >= 0 && index < kBattleModuleCount) modules_[index] = module;
  }
  void SetCreationQueues(DeferredCreationQueue* vertexBuffers, DeferredCreationQueue* indexBuffers,
                         DeferredCreationQueue* textures);

 private:
  // Tests of the state digest set the fields it reads one at a time.
  friend class BattleStateAccess;

  BattleSystem();
  ~BattleSystem();
  BattleSystem(const BattleSystem&) = delete;
  BattleSystem& operator=(const BattleSystem&) = delete;

  static int32_t ListMember(const PlayerList& list, int32_t i);
  static int32_t IsListMember(const PlayerList& list, int32_t player);
  static uint32_t LoaderThread(void* abortFlag);
  void StartLoader();

  // Setup.
  bool IsSetupHonourable(const BattleSetup& setup) const;
  void NormaliseSetup(BattleSetup* setup);
  void RebuildPlayerLists();
  void ApplyRoundGauges(int32_t player);

  // Restarts and system tasks.
  void ScheduleRestart(int32_t kind);
  void RegisterSystemTasks();
  void ReleaseBattleTasks();
  void AddSystemTask(TaskList* list, uint32_t key, const char* name,
                     void (*callback)(TaskHandle*));
  void PauseHaltedTasks();
  void FollowHaltFlags();
  void UpdateFade();
  void DrawFade();
  static void SysStartTask(TaskHandle* handle);
  static void SysMainTask(TaskHandle* handle);
  static void SysTransUpdateTask(TaskHandle* handle);
  static void SysPredrawTask(TaskHandle* handle);
  static void SysPostdrawTask(TaskHandle* handle);
  static void SysTransRenderTask(TaskHandle* handle);

  // Frame services.
  void RunSysMain();
  void UpdatePause();
  int32_t CanPause() const;
  void TakePauseChoice(int32_t choice);
  void RunSysPredraw();
  void UpdateStageDim();
  void UpdateMusicState();
  void PushScreenEdges();
  void AdvanceProcessingOrder();
  void ApplyFocus(float distance);
  void ResetFocus();

  // Round flow.
  using PhaseHandler = void (BattleSystem::*)();
  static const PhaseHandler kPhaseInit[kPhaseCount];
  static const PhaseHandler kPhaseUpdate[kPhaseCount];
  bool Crossed(int32_t frames) const;
  void SetStep(int32_t step);
  void FinishBattle(int32_t outcome);
  void SendCharacterEvent(int32_t event, int32_t argument);
  bool IsSequenceOver(int32_t player) const;
  bool ArePosesOver() const;
  bool AreRoundEndStatesReached(bool timeOver) const;
  bool HasWaitedForFighters() const;
  void PlayFlowSound(int32_t channel, int32_t cue, int32_t flags);
  void ShowSkipPrompt();
  int32_t IsEntrySideWaiting() const;
  void InitEntrance();
  void UpdateEntrance();
  void InitRoundStart();
  void UpdateRoundStart();
  void InitFight();
  void UpdateFight();
  void InitRoundEnd();
  void UpdateRoundEnd();
  void InitRoundResult();
  void UpdateRoundResult();
  void InitMatchWinner();
  void UpdateMatchWinner();
  void InitMatchDrawOrLoss();
  void UpdateMatchDrawOrLoss();
  void InitContinue();
  void UpdateContinue();
  void InitGameOver();
  void UpdateGameOver();
  void InitMatchStart();
  void InitMatchEnd();
  void UpdateMatchEnd();
  void InitMatchRestart();
  void InitMatchDecided();
  void InitRoundPass();
  void InitRoundDecided();

  // Typed module access; null when the module is absent.
  class CharacterManager* Characters() const;
  class StageManager* Stage() const;
  class VfxManager* Vfx() const;
  class HudManager* Hud() const;
  class CameraManager* CameraModule() const;
  class BattleLightManager* Lights() const;
  class BattleSoundManager* Sound() const;
  class EffectObjectManager* EffectObjects() const;
  class NetSyncManager* NetSync() const;
  BattleEnvironment* Env() const;

  Vec4 basePosition_;
  Vec4 previousBasePosition_;
  Vec4 cameraCentre_;
  Vec4 previousCameraCentre_;
  Random random_;

  BattleModule* modules_[kBattleModuleCount] = {};
  TaskList* taskLists_[2] = {};
  RoundJudge* judge_ = nullptr;
  BattleSetupBuilder* builder_ = nullptr;
  const BattleSetup* activeSetup_ = nullptr;
  BattleSetup setupA_;
  BattleSetup setupB_;
  RoundStartInfo startInfo_;

  int32_t modeSettings_[10] = {};
  int32_t modeMainPlayer_ = -1;
  int32_t modePartnerPlayer_ = -1;

  int32_t playerCount_ = 0;
  int32_t roundRobinStart_ = 0;
  PlayerList humans_ = {};
  PlayerList kind0_ = {};
  PlayerList kind1_ = {};
  PlayerList cpus_ = {};
  PlayerList finalEntrances_ = {};

  Fixed frameStep_ = kFixedOne;
  Fixed clock_ = 0;
  Fixed gameSpeedFactor_ = kFixedOne;
  Fixed roundEndTimeFactor_ = kFixedOne;
  Fixed slowScale_[kBattleMaxPlayers] = {kFixedOne, kFixedOne};
  Fixed slowRatio_[kBattleMaxPlayers] = {kFixedOne, kFixedOne};
  Fixed combinedSlowFactor_ = kFixedOne;
  float frameCounter_ = 0.0f;

  int32_t state_ = kBattleNotSetUp;
  int32_t loadStep_ = -1;
  int32_t loaderSubState_ = -1;

  int32_t phase_ = kPhaseIdle;
  int32_t previousPhase_ = kPhaseIdle;
  int32_t step_ = -1;
  int32_t previousStep_ = -1;
  Fixed phaseTimer_ = 0;
  Fixed previousPhaseTimer_ = 0;
  Fixed stepTimer_ = 0;
  Fixed previousStepTimer_ = 0;
  int32_t entrancePlayer_ = -1;
  int32_t entranceCount_ = 0;
  int32_t entrancesDone_ = 0;
  uint32_t flowSound_ = 0xFFFFFFFFu;
  int32_t skipFlag_ = 0;
  int32_t continueSide_ = 0;

  BattleFadeOverlay* fadeOverlay_ = nullptr;
  int32_t fadeState_ = 0;  // 0 idle, 1 fading in, 2 fading out
  Fixed fadeLevel_ = 0;
  Fixed fadeSpeed_ = 0;

  uint32_t slowMotionMask_ = 0;
  Fixed stageDimLevel_ = 0;
  Fixed slowMotionProgress_ = 0;
  Fixed slowMotionIncrement_ = 0;

  int32_t outcome_ = kOutcomeRunning;
  int32_t pauseOpen_ = 0;
  BattleRecord record_;

  float effectLevel_ = 0.5f;
  float effectFactorA_ = 1.0f;
  float effectFactorB_ = 0.5f;

  int32_t enableFlag1_ = 1;
  int32_t enableFlag2_ = 1;

  int32_t systemTasksRegistered_ = 0;
  int32_t frozen_ = 0;
  BattleFocus focus_ = {0, 0.1f, 20.0f, 1.0f};
  uint32_t scrollHoldBits_ = 0;
  uint32_t stateFlags_ = kStateFlagsDefault;
  uint32_t haltFlags_ = 0;
  int32_t counterPlayer_ = -1;
  int32_t counterFlag_ = 0;
  uint32_t scriptFlags_ = 0;
  int32_t wordMinusOne_ = -1;
  uint32_t lastHaltState_ = 0;
  int32_t lastWord_ = 0;

  mutable InputReaderPair readers_;

  platform::Thread* loaderThread_ = nullptr;
  std::atomic<int32_t> loaderAbort_{0};

  BattleEnvironment* environment_ = nullptr;
  PhaseObserver phaseObserver_ = nullptr;
  BattleModuleFactory factories_[kBattleModuleCount] = {};
  DeferredCreationQueue* queues_[3] = {};  // vertex buffers, index buffers, textures
};
