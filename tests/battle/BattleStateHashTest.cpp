// The LAN state digest covers every field it is meant to: changing any one of them, and nothing
// else, changes the digest. Two cabinets that parted in a field the digest left out would log the
// same line at every lockstep frame, and the place where they parted would never show.
//
// The digest reads the battle system singleton, its round judge and three of its modules. The
// state is the least the digest needs: a set-up battle of two players (no loading, no tasks) with
// a round judge of the test's own put in as the battle's judge, two fighters of the test's own in
// the characters module, an effect-object module that only counts live objects, and a stage
// module that is constructed but never loaded, holding two stage objects. The battle system, the
// judge and the stage keep their fields private; BattleStateAccess, their friend, sets them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/BattleStateHash.h"
#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "tests/battle/ForgetTheBattle.h"

namespace {

// A fighter whose every field the digest reads is a plain member.
class DigestFighter final : public Character {
 public:
  const Vec4* GetPointPosition(int32_t) override { return &position; }
  const Vec4* GetWorldPosition() override { return &position; }
  const Vec4* GetFocusPoint() override { return &focus; }
  void GetVitality(Fixed* out) override { *out = gauges[0]; }
  void GetVitalityMax(Fixed* out) override { *out = kFixedOne; }
  void GetVitalityRatio(Fixed* out) override { *out = kFixedOne; }
  void GetRecoverableVitality(Fixed* out) override { *out = gauges[1]; }
  void GetRecoverableVitalityMax(Fixed* out) override { *out = kFixedOne; }
  void GetRecoverableVitalityRatio(Fixed* out) override { *out = kFixedOne; }
  void GetSuperGauge(Fixed* out) override { *out = gauges[2]; }
  void GetSuperGaugeMax(Fixed* out) override { *out = kFixedOne; }
  void GetSuperGaugeRatio(Fixed* out) override { *out = kFixedOne; }
  void GetRevengeGauge(Fixed* out) override { *out = gauges[3]; }
  void GetRevengeGaugeMax(Fixed* out) override { *out = kFixedOne; }
  void GetRevengeGaugeRatio(Fixed* out) override { *out = kFixedOne; }
  void GetStun(Fixed* out) override { *out = gauges[4]; }
  void GetStunMax(Fixed* out) override { *out = kFixedOne; }
  void GetStunRatio(Fixed* out) override { *out = kFixedOne; }
  int32_t GetStateKind() override { return stateKind; }
  int32_t IsSequenceOver() override { return 0; }
  int32_t IsDefeated() override { return defeated; }
  uint32_t GetFinishFlags() override { return finishFlags; }
  int32_t EndRound() override { return 0; }
  int32_t IsPushExempt() override { return 0; }
  uint32_t GetFeatureMask() override { return 0xFFFFFFFFu; }
  void SetOptionFlag(int32_t) override {}
  int32_t IsInvisible() override { return 0; }
  uint32_t GetStateWord() override { return stateWord; }
  int32_t GetStateCounter() override { return stateCounter; }
  int32_t GetFreezeCounter() override { return freezeCounter; }
  uint32_t GetCurrentMoveFlags() override { return moveFlags; }
  float GetVerticalVelocity() override { return verticalVelocity; }

  Vec4 position = {0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 focus = {0.0f, 1.0f, 0.0f, 1.0f};
  Fixed gauges[5] = {};
  int32_t stateKind = kStateNeutral;
  uint32_t stateWord = 0;
  int32_t stateCounter = 0;
  int32_t freezeCounter = 0;
  uint32_t moveFlags = 0;
  float verticalVelocity = 0.0f;
  int32_t defeated = 0;
  uint32_t finishFlags = 0;
};

class DigestFighters final : public CharacterManager {
 public:
  Character* GetCharacter(int32_t player) override {
    return player == 0 || player == 1 ? &fighters[player] : nullptr;
  }
  void HandleEvent(int32_t, int32_t*) override {}
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}

  DigestFighter fighters[2];
};

// The effect objects: only how many of each player's are live.
class LiveEffectCounts final : public EffectObjectManager {
 public:
  int32_t TestStateWord(int32_t, uint32_t) override { return 0; }
  int32_t CountLive(int32_t player) override { return player == 0 || player == 1 ? live[player] : 0; }
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}

  int32_t live[2] = {};
};

// The battle the digest reads, with a value of its own in every field: the flow mid-fight.
struct DigestWorld {
  DigestWorld();
  ~DigestWorld();
  uint32_t Digest() { return HashBattleState(battle); }

  BattleSystem& battle = BattleSystem::Instance();
  RoundJudge judge;
  DigestFighters characters;
  LiveEffectCounts effects;
  StageManager stage;
  StageObject* objects[2] = {};
};

// One field the digest covers: whose it is, which, and how a test changes it alone.
struct DigestField {
  std::string owner;
  std::string name;
  std::function<void(DigestWorld&)> change;
};

// Moves a stage object by half a unit along one axis (0 x, 1 y, 2 z).
void Nudge(StageObject* object, int32_t axis) {
  Vec4 p = object->GetPosition();
  if (axis == 0) p.x += 0.5f;
  if (axis == 1) p.y += 0.5f;
  if (axis == 2) p.z += 0.5f;
  object->SetPosition(p);
}

}  // namespace

// The friend of the battle system, the round judge and the stage manager.
class BattleStateAccess {
 public:
  static void Prepare(DigestWorld& w);
  // What a full reset of the battle leaves as it was (a loaded battle sets it at its start).
  static void Restore(DigestWorld& w) {
    w.battle.fadeState_ = 0;
    w.battle.fadeLevel_ = 0;
  }
  static std::vector<DigestField> Fields();
};

void BattleStateAccess::Prepare(DigestWorld& w) {
  BattleSystem& b = w.battle;
  b.judge_ = &w.judge;
  w.judge.playerCount_ = 2;
  b.state_ = kBattleStarted;
  b.phase_ = kPhaseFight;
  b.step_ = 1;
  b.phaseTimer_ = 40 << 16;
  b.stepTimer_ = 12 << 16;
  b.clock_ = 300 << 16;
  b.frameCounter_ = 300.0f;
  w.stage.objects_ = new StageObjectManager(&w.stage);
  for (int32_t i = 0; i < 2; ++i) {
    w.objects[i] = w.stage.objects_->NewObject(static_cast<uint32_t>(i + 1));
    w.objects[i]->SetPosition(Vec4{2.0f * static_cast<float>(i), 0.0f, 3.0f, 1.0f});
  }
  w.stage.stageClock_ = 5.0f;
  w.stage.roundClock_ = 4.0f;
}

std::vector<DigestField> BattleStateAccess::Fields() {
  std::vector<DigestField> fields = {
      {"round flow", "battle state", [](DigestWorld& w) { w.battle.state_ = kBattleFinished; }},
      {"round flow", "phase", [](DigestWorld& w) { w.battle.phase_ = kPhaseRoundEnd; }},
      {"round flow", "step", [](DigestWorld& w) { w.battle.step_ = 2; }},
      {"round flow", "phase timer", [](DigestWorld& w) { w.battle.phaseTimer_ += 1; }},
      {"round flow", "step timer", [](DigestWorld& w) { w.battle.stepTimer_ += 1; }},
      {"round flow", "outcome", [](DigestWorld& w) { w.battle.outcome_ = kOutcomeMatchOver; }},
      {"round flow", "fade state", [](DigestWorld& w) { w.battle.fadeState_ = 1; }},
      {"round flow", "fade level", [](DigestWorld& w) { w.battle.fadeLevel_ += 1; }},
      {"round flow", "first player in order", [](DigestWorld& w) { w.battle.roundRobinStart_ = 1; }},
      {"clocks and factors", "clock", [](DigestWorld& w) { w.battle.clock_ += 1; }},
      {"clocks and factors", "frame counter", [](DigestWorld& w) { w.battle.frameCounter_ += 1.0f; }},
      {"clocks and factors", "round-end time factor", [](DigestWorld& w) { w.battle.roundEndTimeFactor_ -= 1; }},
      {"clocks and factors", "freeze", [](DigestWorld& w) { w.battle.frozen_ = 1; }},
      {"clocks and factors", "players in slow motion", [](DigestWorld& w) { w.battle.slowMotionMask_ = 1; }},
      {"clocks and factors", "slow-motion scale", [](DigestWorld& w) { w.battle.combinedSlowFactor_ -= 1; }},
      {"clocks and factors", "slow-motion progress", [](DigestWorld& w) { w.battle.slowMotionProgress_ += 1; }},
      {"clocks and factors", "stage dim level", [](DigestWorld& w) { w.battle.stageDimLevel_ += 1; }},
      {"clocks and factors", "random generator", [](DigestWorld& w) { w.battle.random_.NextUInt(); }},
      {"camera", "base position x", [](DigestWorld& w) { w.battle.basePosition_.x += 0.5f; }},
      {"camera", "base position y", [](DigestWorld& w) { w.battle.basePosition_.y += 0.5f; }},
      {"camera", "base position z", [](DigestWorld& w) { w.battle.basePosition_.z += 0.5f; }},
      {"camera", "camera centre x", [](DigestWorld& w) { w.battle.cameraCentre_.x += 0.5f; }},
      {"camera", "camera centre y", [](DigestWorld& w) { w.battle.cameraCentre_.y += 0.5f; }},
      {"camera", "camera centre z", [](DigestWorld& w) { w.battle.cameraCentre_.z += 0.5f; }},
      {"judge", "round index", [](DigestWorld& w) { w.judge.roundIndex_ = 1; }},
      {"judge", "round winner", [](DigestWorld& w) { w.judge.roundWinner_ = 0; }},
      {"judge", "match winner", [](DigestWorld& w) { w.judge.matchWinner_ = 1; }},
      {"judge", "finish kind", [](DigestWorld& w) { w.judge.finishKind_ = 2; }},
      {"judge", "round flags", [](DigestWorld& w) { w.judge.roundFlags_ |= 4; }},
      {"judge", "time left", [](DigestWorld& w) { w.judge.timeLeft_ -= 1; }},
      {"judge", "match time", [](DigestWorld& w) { w.judge.matchTime_ += 1; }},
  };
  // Every word of both players' match records.
  constexpr int32_t kRecordWords = static_cast<int32_t>(sizeof(RoundJudge::MatchRecord) / 4);
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t k = 0; k < kRecordWords; ++k) {
      fields.push_back({"judge", "player " + std::to_string(p) + " match record word " + std::to_string(k),
                        [p, k](DigestWorld& w) { reinterpret_cast<int32_t*>(&w.judge.records_[p])[k] += 1; }});
    }
  }
  using FighterChange = void (*)(DigestFighter&);
  const std::pair<const char*, FighterChange> fighterFields[] = {
      {"position x", [](DigestFighter& f) { f.position.x += 0.5f; }},
      {"position y", [](DigestFighter& f) { f.position.y += 0.5f; }},
      {"position z", [](DigestFighter& f) { f.position.z += 0.5f; }},
      {"focus x", [](DigestFighter& f) { f.focus.x += 0.5f; }},
      {"focus y", [](DigestFighter& f) { f.focus.y += 0.5f; }},
      {"focus z", [](DigestFighter& f) { f.focus.z += 0.5f; }},
      {"vitality", [](DigestFighter& f) { f.gauges[0] += 1; }},
      {"recoverable vitality", [](DigestFighter& f) { f.gauges[1] += 1; }},
      {"super gauge", [](DigestFighter& f) { f.gauges[2] += 1; }},
      {"revenge gauge", [](DigestFighter& f) { f.gauges[3] += 1; }},
      {"stun", [](DigestFighter& f) { f.gauges[4] += 1; }},
      {"state kind", [](DigestFighter& f) { f.stateKind = kStateDown; }},
      {"state word", [](DigestFighter& f) { f.stateWord |= 2; }},
      {"state counter", [](DigestFighter& f) { f.stateCounter += 1; }},
      {"freeze counter", [](DigestFighter& f) { f.freezeCounter += 1; }},
      {"move flags", [](DigestFighter& f) { f.moveFlags |= 0x800; }},
      {"vertical velocity", [](DigestFighter& f) { f.verticalVelocity += 0.5f; }},
      {"defeated", [](DigestFighter& f) { f.defeated = 1; }},
      {"finish flags", [](DigestFighter& f) { f.finishFlags |= 1; }},
  };
  for (int32_t p = 0; p < 2; ++p) {
    for (const auto& [name, change] : fighterFields) {
      fields.push_back({"fighter " + std::to_string(p), name,
                        [p, change = change](DigestWorld& w) { change(w.characters.fighters[p]); }});
    }
  }
  for (int32_t p = 0; p < 2; ++p) {
    fields.push_back({"effect objects", "live objects of player " + std::to_string(p),
                      [p](DigestWorld& w) { w.effects.live[p] += 1; }});
  }
  fields.push_back({"stage", "stage clock", [](DigestWorld& w) { w.stage.stageClock_ += 0.5f; }});
  fields.push_back({"stage", "round clock", [](DigestWorld& w) { w.stage.roundClock_ += 0.5f; }});
  fields.push_back({"stage", "script generator", [](DigestWorld& w) { w.stage.scriptRandom_.NextUInt(); }});
  fields.push_back({"stage", "combo count", [](DigestWorld& w) { w.stage.comboCount_ += 1; }});
  // A new object changes the count and the list together: the count alone cannot change.
  fields.push_back({"stage", "object count and list",
                    [](DigestWorld& w) { w.stage.objects_->NewObject(3)->SetPosition(Vec4{0, 0, 0, 1}); }});
  for (int32_t i = 0; i < 2; ++i) {
    const std::string object = "object " + std::to_string(i) + " position ";
    fields.push_back({"stage", object + "x", [i](DigestWorld& w) { Nudge(w.objects[i], 0); }});
    fields.push_back({"stage", object + "y", [i](DigestWorld& w) { Nudge(w.objects[i], 1); }});
    fields.push_back({"stage", object + "z", [i](DigestWorld& w) { Nudge(w.objects[i], 2); }});
  }
  return fields;
}

namespace {

DigestWorld::DigestWorld() {
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  battle.UseSetupDirectly(setup);
  battle.InstallModuleDirectly(kModuleCharacters, &characters);
  battle.InstallModuleDirectly(kModuleEffectObjects, &effects);
  battle.InstallModuleDirectly(kModuleStage, &stage);
  BattleStateAccess::Prepare(*this);
}

DigestWorld::~DigestWorld() {
  BattleStateAccess::Restore(*this);
  ForgetTheBattle();
}

}  // namespace

TEST(BattleStateHash, ChangingAnyOneFieldItCoversChangesTheDigest) {
  for (const DigestField& field : BattleStateAccess::Fields()) {
    SCOPED_TRACE(field.owner + ": " + field.name);
    DigestWorld world;
    const uint32_t before = world.Digest();
    EXPECT_EQ(world.Digest(), before) << "reading the state changed it";
    field.change(world);
    EXPECT_NE(world.Digest(), before);
  }
}
