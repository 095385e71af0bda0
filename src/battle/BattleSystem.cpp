/*
 * Owns the battle singleton's setup, per-round reset and the queries the battle's modules make.
 * Setup checks a builder's setup, copies it into setupB_, normalises it there and copies the
 * result into setupA_, the per-round working copy that activeSetup_ points at, then creates the
 * round judge and enters loading once the resource registry reports the setup ready. Each round
 * RefreshRoundSetup copies setupB_ over setupA_ again, applies the gauge options and rebuilds the
 * player lists the queries read. Initialize must run before Setup, and the module getters return
 * null until modules_ is filled.
 */
#include "battle/BattleSystem.h"

#include <cstring>

#include "battle/BattleCreationQueues.h"
#include "battle/BattleEnvironment.h"
#include "battle/BattleLightManager.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSoundManager.h"
#include "battle/CameraManager.h"
#include "battle/EffectObjectManager.h"
#include "battle/HudManager.h"
#include "battle/hud/BattleHud.h"
#include "battle/InputReplay.h"
#include "battle/NetSyncManager.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/chara/CharacterParamTable.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "input/InputReader.h"

namespace {

// Game-speed factors by the setup's speed index.
constexpr Fixed kGameSpeeds[3] = {0xd000, 0xf000, 0x10000};

// A negative round time; modes 5 and 6 set it in NormaliseSetup.
constexpr Fixed kNoTimeLimit = -FixedFromInt(2);
constexpr Fixed kSuperGaugeLimit = FixedFromInt(1000);
constexpr Fixed kRevengeGaugeLimit = FixedFromInt(400);

// Tables that setup words index: the computer-opponent tables (difficulty, battle number), the
// post-effect resolution flags and the battle music banks.
constexpr int32_t kDifficultyCount = 8;
// Upper bounds used by IsSetupHonourable; each valid index is below them.
constexpr int32_t kPostEffectQualityCount = 8;
constexpr int32_t kMusicIdLimit = 50;

// Returned by GetCameraMatrix when there is no camera module.
const Mat44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A point at the origin (w is 1), the reset value of the base position and camera centre.
constexpr Vec4 kOrigin = {0.0f, 0.0f, 0.0f, 1.0f};

// The lower bound is tested first.
Fixed ClampFixed(Fixed v, Fixed lo, Fixed hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// A function-local static: built on the first call and destroyed at program exit, which is why the
// destructor must stop a loader that may still be running.
BattleSystem& BattleSystem::Instance() {
  static BattleSystem system;
  return system;
}

BattleSystem::BattleSystem() {
  setupA_.Reset();
  setupB_.Reset();
  std::memset(&startInfo_, 0, sizeof(startInfo_));
  basePosition_ = previousBasePosition_ = cameraCentre_ = previousCameraCentre_ = kOrigin;
  record_.Reset();
  // Null for all three selects the default creation queues.
  SetCreationQueues(nullptr, nullptr, nullptr);
  // Only the HUD slot gets a default factory here; other slots come from SetModuleFactory.
  factories_[kModuleHud] = &BattleHud::Create;
}

// A program that ends while a battle loads (exit() called by a library, say) has nobody to abort
// the loading: the loader is told to stop after its current module before it is waited for.
BattleSystem::~BattleSystem() {
  loaderAbort_.store(1);
  delete loaderThread_;
}

// The registry and then the replay are initialised, stopping at the first failure and returning
// its code; the state is reset fully only when both succeed.
Result BattleSystem::Initialize() {
  Result result = ResourceModuleRegistry::Instance().Initialize();
  if (result != kOk) return result;
  result = InputReplay::Instance().Initialize();
  if (result != kOk) return result;
  ResetState(true);
  ResetModeSettings();
  return kOk;
}

void BattleSystem::Shutdown() {
  // End runs first, so the battle's modules are gone before the replay and registry shut down.
  End();
  InputReplay::Instance().Shutdown();
  // The sound manager keeps no streamed-sound object of its own; the battle music stops with the
  // sound module in End.
  ResourceModuleRegistry::Instance().Shutdown();
}

void BattleSystem::SetEnvironment(BattleEnvironment* environment) { environment_ = environment; }

BattleEnvironment* BattleSystem::Env() const {
  // With no environment set, the standalone one answers every query.
  return environment_ ? environment_ : BattleEnvironment::Standalone();
}

void BattleSystem::SetModuleFactory(int32_t index, BattleModuleFactory factory) {
  // An index outside the module table is ignored without notice.
  if (index >= 0 && index < kBattleModuleCount) factories_[index] = factory;
}

void BattleSystem::SetCreationQueues(DeferredCreationQueue* vertexBuffers,
                                     DeferredCreationQueue* indexBuffers,
                                     DeferredCreationQueue* textures) {
  queues_[0] = vertexBuffers != nullptr ? vertexBuffers : VertexBufferCreationQueue();
  queues_[1] = indexBuffers != nullptr ? indexBuffers : IndexBufferCreationQueue();
  queues_[2] = textures != nullptr ? textures : TextureCreationQueue();
}

// ---- setup ----

Result BattleSystem::Setup(BattleSetupBuilder* builder) {
  // A null builder answers 0, the same as "not ready", and leaves the state untouched.
  if (builder == nullptr) return 0;
  // Refused before anything is requested or kept: the battle does not start, and the state and
  // LoadStep keep saying so to a caller that only polls for readiness.
  if (!IsSetupHonourable(builder->GetSetup())) {
    state_ = kBattleRefused;
    return kErrBadData;
  }
  state_ = kBattleWaitingResources;
  builder_ = builder;
  // A builder with an unset word answers 0 here: the state stays waiting and builder_ is kept, but
  // nothing has been copied yet, so the caller simply calls Setup again.
  if (!builder->RequestAll()) return 0;

  std::memcpy(&setupB_, &builder->GetSetup(), sizeof(BattleSetup));
  // activeSetup_ points at setupA_, which still holds the previous contents until the copy below.
  activeSetup_ = &setupA_;
  // The replay receives setupB_ before the player count and seed are read from it and before
  // normalisation.
  InputReplay::Instance().PrepareSetup(&setupB_);

  playerCount_ = setupB_.playerCount;
  random_.SetSeed(static_cast<uint32_t>(setupB_.randomSeed));
  // Normalisation runs after the seed is taken, so it never changes the random stream.
  NormaliseSetup(&setupB_);

  // setupA_ is copied after normalisation, so both copies start out equal.
  std::memcpy(&setupA_, &setupB_, sizeof(BattleSetup));
  // The index was range-checked by IsSetupHonourable: 0 gives 0xd000 and 2 gives 0x10000.
  gameSpeedFactor_ = kGameSpeeds[setupB_.gameSpeedIndex];
  std::memset(&startInfo_, 0, sizeof(startInfo_));
  startInfo_.setup = activeSetup_;
  // A caller asking again after "not ready" replaces the judge of its earlier call.
  if (judge_ != nullptr) judge_->Release();
  // Every call that gets this far builds a fresh judge, even if the resources then turn out not to
  // be ready.
  judge_ = new RoundJudge;

  // Only a ready answer starts the loading: a failed resource (a missing or unreadable file)
  // leaves the battle waiting, and the next LoadStep reports the failure's code.
  if (CheckResources() != 1) return 0;
  // Only a ready answer reaches this point; the task lists are created once loading begins.
  state_ = kBattleLoading;
  CreateTaskLists();
  return 1;
}

// The setup comes from the other cabinet and from downloaded event data: every word that indexes
// a table must lie inside it, and a player without a parameter row must bring its gauges.
bool BattleSystem::IsSetupHonourable(const BattleSetup& setup) const {
  // Every check below is a table bound; a failure makes Setup refuse the battle.
  if (setup.playerCount < 1 || setup.playerCount > kBattleMaxPlayers) return false;
  if (setup.rounds < 1 || setup.rounds > kMaxRounds) return false;
  if (setup.gameSpeedIndex < 0 || setup.gameSpeedIndex > 2) return false;
  if (setup.postEffectQuality < 0 || setup.postEffectQuality >= kPostEffectQualityCount) return false;
  if (setup.difficulty < 0 || setup.difficulty >= kDifficultyCount) return false;
  // The battle number is the battle's place in its route: up to 8 in an arcade route (the bonus
  // battle), 11 in a trial and 12 in an event. The computer opponent's level table, the only
  // reader, takes every place past its eighth column as the last.
  if (setup.battleNumber < 0) return false;
  // -1 is accepted as a music id.
  if (setup.musicId < -1 || setup.musicId >= kMusicIdLimit) return false;
  // Only the first playerCount players are checked.
  for (int32_t p = 0; p < setup.playerCount; ++p) {
    const BattlePlayerSetup& player = setup.players[p];
    // The first condition word must be -1 or a valid statistic index.
    const int32_t statistic = player.statisticCondition[0];
    if (statistic < -1 || statistic >= kBattleStatisticCount) return false;
    // An unset character (-1) is left to the requests, which refuse it as incomplete.
    if (player.characterId == -1 || GetCharacterParamRow(player.characterId) != nullptr) continue;
    // Negative gauges mean "take the default", and only a parameter row supplies defaults in
    // NormaliseSetup, so a character without a row must give every gauge itself.
    if (player.vitality < 0 || player.vitalityMax < 0 || player.recoverableVitality < 0 ||
        player.recoverableVitalityMax < 0 || player.stun < 0 || player.stunMax < 0) {
      return false;
    }
  }
  return true;
}

void BattleSystem::NormaliseSetup(BattleSetup* setup) {
  const int32_t count = setup->playerCount;
  // Mode 5: no time limit, each pad matched to its player index, a full super gauge, an empty
  // revenge gauge at its maximum, and every player made kind 2.
  if (setup->battleMode == 5) {
    setup->roundTime = kNoTimeLimit;
    for (int32_t p = 0; p < count; ++p) {
      BattlePlayerSetup& player = setup->players[p];
      player.padIndex = p;
      player.superGauge = player.superGaugeMax = kSuperGaugeLimit;
      player.revengeGauge = 0;
      player.revengeGaugeMax = kRevengeGaugeLimit;
      player.playerKind = 2;
    }
  }
  if (setup->battleMode == 6) {
    setup->roundTime = kNoTimeLimit;
    // On a LAN battle (lanFlag 1) the mode settings start again from their defaults.
    if (setup->lanFlag == 1) ResetModeSettings();
    // The main player is player 1 when player 0 is kind 2, else player 0; the partner is the
    // other.
    modeMainPlayer_ = setup->players[0].playerKind == 2 ? 1 : 0;
    modePartnerPlayer_ = 1 - modeMainPlayer_;
    const int32_t partnerKind = setup->players[modePartnerPlayer_].playerKind;
    // A partner of kind 0 or 1 forces setting 0 to 4, and a kind-2 partner clears a 4 to 0;
    // SetModeSetting keeps the same link the other way round.
    if (partnerKind == 0 || partnerKind == 1) {
      modeSettings_[0] = 4;
    } else if (partnerKind == 2 && modeSettings_[0] == 4) {
      modeSettings_[0] = 0;
    }
  }

  bool anyKind1 = false;
  for (int32_t p = 0; p < count; ++p) anyKind1 |= setup->players[p].playerKind == 1;
  // lanFlag is cleared when no player is of kind 1.
  if (!anyKind1) setup->lanFlag = 0;

  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerSetup& player = setup->players[p];
    // The row fills only negative maxima, and recoverable vitality takes its maximum from the
    // row's defaultVitality too.
    if (const CharacterParamRow* row = GetCharacterParamRow(player.characterId)) {
      if (player.vitalityMax < 0) player.vitalityMax = FixedFromInt(row->defaultVitality);
      if (player.recoverableVitalityMax < 0) {
        player.recoverableVitalityMax = FixedFromInt(row->defaultVitality);
      }
      if (player.stunMax < 0) player.stunMax = FixedFromInt(row->defaultStunMax);
    }
    // A negative current value means full; for example vitality -1 with a maximum of
    // FixedFromInt(1000) becomes FixedFromInt(1000).
    if (player.vitality < 0) player.vitality = player.vitalityMax;
    if (player.vitality > player.vitalityMax) player.vitality = player.vitalityMax;
    if (player.recoverableVitality < 0) player.recoverableVitality = player.recoverableVitalityMax;
    if (player.recoverableVitality > player.recoverableVitalityMax) {
      player.recoverableVitality = player.recoverableVitalityMax;
    }
    // Each maximum is clamped before its current value, so the current value is bounded by the
    // clamped maximum.
    player.superGaugeMax = ClampFixed(player.superGaugeMax, 0, kSuperGaugeLimit);
    player.superGauge = ClampFixed(player.superGauge, 0, player.superGaugeMax);
    player.revengeGaugeMax = ClampFixed(player.revengeGaugeMax, 0, kRevengeGaugeLimit);
    player.revengeGauge = ClampFixed(player.revengeGauge, 0, player.revengeGaugeMax);
    if (player.stun < 0) player.stun = player.stunMax;
    if (player.stun > player.stunMax) player.stun = player.stunMax;
  }

  // Only the final-battle characters make a final entrance; the highest special entrance wins.
  int32_t highest = 0;
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerSetup& player = setup->players[p];
    // Entrance kind 2 is kept only for character ids 16 to 18.
    if (player.entranceKind == 2 && (player.characterId < 16 || player.characterId > 18)) {
      player.entranceKind = 0;
    }
    if (player.entranceKind > highest) highest = player.entranceKind;
  }
  // For example kinds {1, 3} give highest 3 and reset the kind-1 player to 0; when the highest is
  // 0 or 1 nothing changes.
  if (highest == 2 || highest == 3) {
    for (int32_t p = 0; p < count; ++p) {
      if (setup->players[p].entranceKind != highest) setup->players[p].entranceKind = 0;
    }
  }
}

int32_t BattleSystem::CheckResources() {
  // 0 before any setup; otherwise the registry's answer, where 1 means ready.
  if (activeSetup_ == nullptr) return 0;
  return ResourceModuleRegistry::Instance().IsSetupReady(*activeSetup_);
}

// ---- per-round refresh and player lists ----

void BattleSystem::RefreshRoundSetup() {
  // Any change made to setupA_ during the previous round is discarded here.
  std::memcpy(&setupA_, &setupB_, sizeof(BattleSetup));
  const int32_t count = setupA_.playerCount < kBattleMaxPlayers ? setupA_.playerCount
                                                                 : kBattleMaxPlayers;
  for (int32_t p = 0; p < count; ++p) ApplyRoundGauges(p);
  RebuildPlayerLists();
}

// Options 26, 28, 30, 33 and 36 choose the starting value of the five gauges, read as five
// {current, maximum} pairs laid out from vitality onward.
void BattleSystem::ApplyRoundGauges(int32_t player) {
  static constexpr int32_t kOptions[5] = {26, 28, 30, 33, 36};
  BattlePlayerSetup& setup = setupA_.players[player];
  Fixed* gauges = &setup.vitality;  // five pairs {current, maximum}
  for (int32_t g = 0; g < 5; ++g) {
    const int32_t v = setup.options[kOptions[g]];
    Fixed& current = gauges[2 * g];
    const Fixed maximum = gauges[2 * g + 1];
    // The super gauge is carried from the character after the first round unless its option is 6
    // or 7; with no character the setup value is left as it is.
    if (g == 2 && startInfo_.roundIndex > 0 && v != 6 && v != 7) {
      // The super-combo gauge carries over from the previous round.
      if (Character* character = GetCharacter(player)) character->GetSuperGauge(&current);
      continue;
    }
    // 1 and 6 empty the gauge, 5 and 7 fill it, and any other value leaves the setup's value.
    if (v == 1 || v == 6) {
      current = 0;
    } else if (v == 5 || v == 7) {
      current = maximum;
    } else if (v >= 2 && v <= 4) {
      // (v - 1) << 14 gives 0x4000, 0x8000 or 0xC000 for v 2, 3 or 4.
      current = FixedMul(maximum, (v - 1) << 14);
    }
  }
}

void BattleSystem::RebuildPlayerLists() {
  PlayerList* lists[5] = {&humans_, &kind0_, &kind1_, &cpus_, &finalEntrances_};
  // Each list starts empty: count 0, mask 0, both members -1.
  for (PlayerList* list : lists) *list = {0, 0, {-1, -1}};
  const int32_t count = setupA_.playerCount < kBattleMaxPlayers ? setupA_.playerCount
                                                                 : kBattleMaxPlayers;
  // Appends the player and sets its bit; a player may be in several lists.
  auto add = [](PlayerList& list, int32_t player) {
    list.members[list.count++] = player;
    list.mask |= 1u << player;
  };
  for (int32_t p = 0; p < count; ++p) {
    const BattlePlayerSetup& player = setupA_.players[p];
    // Kind -1 counts as human: only kind 2 is the computer.
    if (player.playerKind != 2) add(humans_, p);
    if (player.playerKind == 0) add(kind0_, p);
    if (player.playerKind == 1) add(kind1_, p);
    if (player.playerKind == 2) add(cpus_, p);
    if (player.entranceKind == 2) add(finalEntrances_, p);
  }
}

int32_t BattleSystem::ListMember(const PlayerList& list, int32_t i) {
  // -1 for a position outside the list's count.
  return (i >= 0 && i < list.count) ? list.members[i] : -1;
}

int32_t BattleSystem::IsListMember(const PlayerList& list, int32_t player) {
  // Only players 0 and 1 are tested; any other index answers 0.
  if (player < 0 || player > 1) return 0;
  return (list.mask >> player) & 1;
}

// ---- state ----

void BattleSystem::UseSetupDirectly(const BattleSetup& setup) {
  // Skips validation, normalisation, the judge and the resource check; both copies hold the same
  // setup.
  std::memcpy(&setupA_, &setup, sizeof(BattleSetup));
  std::memcpy(&setupB_, &setup, sizeof(BattleSetup));
  activeSetup_ = &setupA_;
  playerCount_ = setup.playerCount;
  RebuildPlayerLists();
}

void BattleSystem::ResetState(bool full) {
  // A full reset also forgets the modules, task lists, judge, builder and setups; the part below
  // runs every time.
  if (full) {
    random_.SetSeed(0);
    for (BattleModule*& module : modules_) module = nullptr;
    taskLists_[0] = taskLists_[1] = nullptr;
    judge_ = nullptr;
    builder_ = nullptr;
    activeSetup_ = nullptr;
    setupA_.Reset();
    setupB_.Reset();
    std::memset(&startInfo_, 0, sizeof(startInfo_));
    playerCount_ = 0;
    gameSpeedFactor_ = kFixedOne;
    clock_ = 0;
    frameCounter_ = 0.0f;
    state_ = kBattleNotSetUp;
    loadStep_ = -1;
    systemTasksRegistered_ = 0;
    record_.Reset();
    modeMainPlayer_ = modePartnerPlayer_ = -1;
  }
  basePosition_ = previousBasePosition_ = cameraCentre_ = previousCameraCentre_ = kOrigin;
  roundRobinStart_ = 0;
  roundEndTimeFactor_ = kFixedOne;
  slowScale_[0] = slowScale_[1] = kFixedOne;
  slowRatio_[0] = slowRatio_[1] = kFixedOne;
  combinedSlowFactor_ = kFixedOne;
  phase_ = previousPhase_ = kPhaseIdle;
  step_ = previousStep_ = -1;
  continueSide_ = 0;
  phaseTimer_ = previousPhaseTimer_ = stepTimer_ = previousStepTimer_ = 0;
  entrancePlayer_ = -1;
  entranceCount_ = entrancesDone_ = 0;
  flowSound_ = kEmptySoundHandle;
  slowMotionMask_ = 0;
  stageDimLevel_ = 0;
  slowMotionProgress_ = slowMotionIncrement_ = 0;
  // This recomputes effectLevel_ with the current factor B, which is not reset here.
  SetEffectFactorA(1.0f);
  enableFlag1_ = enableFlag2_ = 1;
  outcome_ = kOutcomeRunning;
  EndFreeze();
  scrollHoldBits_ = 0;
  stateFlags_ = kStateFlagsDefault;
  haltFlags_ = 0;
  pauseOpen_ = 0;
  wordMinusOne_ = -1;
  lastHaltState_ = 0;
  lastWord_ = 0;
  // Runs last, after startInfo_ and the setups are settled; after a full reset it copies the reset
  // setupB_ and carries no super gauge, because the round index is 0.
  RefreshRoundSetup();
}

// ---- getters ----

const BattlePlayerSetup* BattleSystem::GetPlayerSetup(int32_t i) const {
  // Null before Setup or for an index outside the player table.
  if (activeSetup_ == nullptr || i < 0 || i >= kBattleMaxPlayers) return nullptr;
  return &activeSetup_->players[i];
}

const int32_t* BattleSystem::GetSetupCommon() const {
  // A pointer to the active setup's difficulty word, or null before Setup.
  return activeSetup_ ? &activeSetup_->difficulty : nullptr;
}

CharacterManager* BattleSystem::Characters() const {
  // Each module getter reads its kModule slot and is null while the slot is empty.
  return static_cast<CharacterManager*>(modules_[kModuleCharacters]);
}
StageManager* BattleSystem::Stage() const { return static_cast<StageManager*>(modules_[kModuleStage]); }
VfxManager* BattleSystem::Vfx() const { return static_cast<VfxManager*>(modules_[kModuleVfx]); }
HudManager* BattleSystem::Hud() const { return static_cast<HudManager*>(modules_[kModuleHud]); }
CameraManager* BattleSystem::CameraModule() const {
  return static_cast<CameraManager*>(modules_[kModuleCamera]);
}
BattleLightManager* BattleSystem::Lights() const {
  return static_cast<BattleLightManager*>(modules_[kModuleLights]);
}
BattleSoundManager* BattleSystem::Sound() const {
  return static_cast<BattleSoundManager*>(modules_[kModuleSound]);
}
EffectObjectManager* BattleSystem::EffectObjects() const {
  return static_cast<EffectObjectManager*>(modules_[kModuleEffectObjects]);
}
NetSyncManager* BattleSystem::NetSync() const {
  return static_cast<NetSyncManager*>(modules_[kModuleNetSync]);
}

LightManager* BattleSystem::GetLightManager() const {
  BattleLightManager* lights = Lights();
  return lights ? lights->GetLightManager() : nullptr;
}

Camera* BattleSystem::GetCamera() const {
  CameraManager* camera = CameraModule();
  return camera ? camera->GetCamera() : nullptr;
}

const Mat44* BattleSystem::GetCameraMatrix() const {
  CameraManager* camera = CameraModule();
  // The identity matrix stands in when there is no camera module.
  return camera ? camera->GetViewProjection() : &kIdentity;
}

int32_t BattleSystem::GetOrderedPlayerIndex(int32_t i) const {
  if (playerCount_ <= 0) return 0;
  // Rotates by roundRobinStart_: with two players and a start of 1, index 0 gives 1 and index 1
  // gives 0; 0 with no players.
  return (i + roundRobinStart_) % playerCount_;
}

Character* BattleSystem::GetCharacter(int32_t i) const {
  CharacterManager* characters = Characters();
  return characters ? characters->GetCharacter(i) : nullptr;
}

InputReader* BattleSystem::GetInputReader(int32_t i) const { return readers_.GetReader(i); }

InputReader* BattleSystem::GetPlayerInputReader(int32_t player) const {
  // Goes through the player's pad index, so the answer follows padIndex rather than the player
  // number.
  const BattlePlayerSetup* setup = GetPlayerSetup(player);
  return setup ? GetInputReader(setup->padIndex) : nullptr;
}

void BattleSystem::SetEffectFactorA(float x) {
  // Both factors are clamped to 0..1 and the level is their product: A 0.5 with B 0.8 gives 0.4.
  effectFactorA_ = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  effectLevel_ = effectFactorA_ * effectFactorB_;
}

void BattleSystem::SetEffectFactorB(float x) {
  effectFactorB_ = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  effectLevel_ = effectFactorA_ * effectFactorB_;
}

int32_t BattleSystem::IsPlayerSlowMotion(int32_t player) const {
  // Only players 0..31 fit in the mask.
  if (player < 0 || player > 31) return 0;
  return (slowMotionMask_ >> player) & 1;
}

int32_t BattleSystem::GetPlayerOption(int32_t player, int32_t k) const {
  const BattlePlayerSetup* setup = GetPlayerSetup(player);
  if (setup == nullptr || k < 0 || k >= kBattleOptionCount) return -1;
  return setup->options[k];
}

// ---- mode-6 settings ----

int32_t BattleSystem::GetModeSetting(int32_t i) const {
  // -1 outside mode 6 or outside the ten settings.
  if (GetBattleMode() != 6 || i < 0 || i >= 10) return -1;
  return modeSettings_[i];
}

void BattleSystem::SetModeSetting(int32_t i, int32_t value) {
  // Nothing is stored until NormaliseSetup has chosen a partner in mode 6.
  if (modePartnerPlayer_ < 0 || i < 0 || i >= 10) return;
  if (i == 0) {
    const int32_t old = modeSettings_[0];
    BattlePlayerSetup& partner = setupB_.players[modePartnerPlayer_];
    // Moving setting 0 onto or off 4 switches the partner in setupB_ between kind 2 and a human
    // kind (1 on LAN, else 0), and RefreshRoundSetup copies the change into setupA_ before the new
    // value is stored.
    if (old == 4 && value != 4) {
      partner.playerKind = 2;
      RefreshRoundSetup();
    } else if (value == 4 && old != 4) {
      partner.playerKind = setupB_.lanFlag != 0 ? 1 : 0;
      RefreshRoundSetup();
    }
  }
  modeSettings_[i] = value;
}

void BattleSystem::ResetModeSettings() {
  for (int32_t& setting : modeSettings_) setting = 0;
  // All settings start at 0 except setting 5, which starts at 8.
  modeSettings_[5] = 8;
}

int32_t BattleSystem::IsPartnerSettingOn(int32_t player) const {
  return player >= 0 && player == modePartnerPlayer_ && modeSettings_[3] == 1;
}

// ---- battle kinds ----

int32_t BattleSystem::IsHumanVersus() const {
  if (activeSetup_ == nullptr) return 0;
  // Counts players whose kind is not 2; more than one means a human-versus battle.
  int32_t notComputer = 0;
  const int32_t count = activeSetup_->playerCount < kBattleMaxPlayers ? activeSetup_->playerCount
                                                                      : kBattleMaxPlayers;
  for (int32_t p = 0; p < count; ++p) notComputer += activeSetup_->players[p].playerKind != 2;
  return notComputer > 1;
}

int32_t BattleSystem::IsMatchLimitForced() const {
  // Bit 0 of the flag word forces the match limit.
  return activeSetup_ ? (activeSetup_->flagWord & 1) : 0;
}

int32_t BattleSystem::IsWinLimitReached() const {
  if (IsMatchLimitForced()) return 1;
  // A win limit of 0 means no limit; otherwise any kind-0 player whose recorded win streak reaches
  // it ends the match.
  if (activeSetup_ == nullptr || !IsHumanVersus() || activeSetup_->winLimit == 0) return 0;
  for (int32_t i = 0; i < kind0_.count; ++i) {
    if (record_.players[kind0_.members[i]].setup.winStreak >= activeSetup_->winLimit) return 1;
  }
  return 0;
}

int32_t BattleSystem::IsEffectFactorAHigh() const {
  return GetBattleMode() != 5 && phase_ == kPhaseFight && effectFactorA_ >= 0.5f;
}

void BattleSystem::PlaySystemSound(int32_t cue) {
  if (BattleSoundManager* sound = Sound()) {
    BattleSoundHandle handle;
    // The handle is not kept: the cue plays on channel 0 with no flags and no position, and cannot
    // be stopped later.
    sound->PlaySound(&handle, 0, kSystemSoundSheet, cue, 0, nullptr);
  }
}

void BattleSystem::StartMusic() {
  BattleSoundManager* sound = Sound();
  if (sound == nullptr) return;
  // A judge with a nonzero music variant starts the music at cue 1 instead of 0.
  sound->PlayBgm((judge_ != nullptr && judge_->GetMusicVariant() != 0) ? 1 : 0);
}

int32_t BattleSystem::IsIntroSkippable() const {
  if (Env()->IsSkipDisabled()) return 0;
  // Outside the entrance phase, or in a battle mode above 1, the intro can always be skipped
  // unless the environment forbids it.
  if (phase_ != kPhaseEntrance || GetBattleMode() > 1) return 1;
  for (int32_t i = 0; i < cpus_.count; ++i) {
    const BattlePlayerSetup* player = GetPlayerSetup(cpus_.members[i]);
    // A computer making a final entrance as character 17 or 18 blocks the skip; character 16 does
    // not.
    if (player->entranceKind == 2 && (player->characterId == 17 || player->characterId == 18)) {
      return 0;
    }
  }
  return 1;
}

int32_t BattleSystem::IsSkipRequested() const {
  if (!IsIntroSkippable()) return 0;
  // With a net sync module the decision is its answer alone, so both cabinets skip together.
  if (NetSyncManager* net = NetSync()) return net->CheckSkip();
  InputReader* tested[2] = {};
  // With no kind-0 player readers 0 and 1 are tested directly; with one, that player's reader;
  // with two, the match winner's once one is decided, else both.
  if (kind0_.count == 0) {
    tested[0] = GetInputReader(0);
    tested[1] = GetInputReader(1);
  } else if (kind0_.count == 1) {
    tested[0] = GetPlayerInputReader(kind0_.members[0]);
  } else if (judge_ != nullptr && judge_->GetMatchWinner() >= 0) {
    tested[0] = GetPlayerInputReader(judge_->GetMatchWinner());
  } else {
    tested[0] = GetPlayerInputReader(kind0_.members[0]);
    tested[1] = GetPlayerInputReader(kind0_.members[1]);
  }
  for (InputReader* reader : tested) {
    if (reader != nullptr && (reader->Direct() & 0x400)) return 1;
  }
  return 0;
}
