/*
 * Folds the battle's outcome-relevant state into one 32-bit value by feeding words, in a fixed
 * order, into an FNV-1a digest. HashBattleState runs the flow and clocks first, then the round
 * judge if there is one, the first two characters that exist, the live effect counts of sides 0
 * and 1, and the stage. The order of the Add calls is part of the value, so every cabinet compared
 * must run the same sequence. A module that is absent adds nothing at all rather than a marker
 * word.
 */
#include "battle/BattleStateHash.h"

#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"

namespace {

// 32-bit FNV-1a, word by word.
class Digest {
 public:
  // Feeds the word's four bytes low byte first, each XORed in and then multiplied by the FNV
  // prime, starting from the offset basis in value_.
  void Add(uint32_t word) {
    for (int32_t i = 0; i < 4; ++i) {
      value_ ^= (word >> (8 * i)) & 0xFF;
      value_ *= 16777619u;
    }
  }
  void Add(int32_t word) { Add(static_cast<uint32_t>(word)); }
  // Floats are hashed by their bit pattern, so 0.0 and -0.0 give different digests even though
  // they compare equal.
  void Add(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    Add(bits);
  }
  // Only x, y and z are hashed; w never affects the digest.
  void Add(const Vec4& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 2166136261u;
};

// The round flow, the clocks and the frame services: where the battle stands and how its time
// runs.
void AddFlow(Digest& digest, BattleSystem& battle) {
  digest.Add(battle.GetState());
  digest.Add(battle.GetPhase());
  digest.Add(battle.GetStep());
  digest.Add(battle.GetPhaseTimer());
  digest.Add(battle.GetStepTimer());
  digest.Add(battle.GetOutcome());
  digest.Add(battle.GetClock());
  digest.Add(battle.GetFrameCounter());
  digest.Add(battle.GetRoundEndTimeFactor());
  digest.Add(battle.IsFrozen());
  digest.Add(battle.IsAnySlowMotion());
  // One Fixed is reused for both out-parameters; each value is added before the next call
  // overwrites it.
  Fixed value = 0;
  battle.GetSlowMotionScale(&value);
  digest.Add(value);
  battle.GetSlowMotionProgress(&value);
  digest.Add(value);
  digest.Add(battle.GetStageDimLevel());
  digest.Add(battle.GetFadeState());
  digest.Add(battle.GetFadeLevel());
  digest.Add(battle.GetOrderedPlayerIndex(0));
  digest.Add(*battle.GetBasePosition());
  digest.Add(*battle.GetCameraCentre());
  // The seed word is the battle generator's running state, so one extra random draw on either side
  // changes the digest.
  digest.Add(battle.GetRandom()->GetSeed());
}

void AddJudge(Digest& digest, const RoundJudge& judge, int32_t players) {
  digest.Add(judge.GetRoundIndex());
  digest.Add(judge.GetRoundWinner());
  digest.Add(judge.GetMatchWinner());
  digest.Add(judge.GetFinishKind());
  digest.Add(judge.GetRoundFlags());
  Fixed time = 0;
  judge.GetTimeLeft(&time);
  digest.Add(time);
  judge.GetMatchTime(&time);
  digest.Add(time);
  // At most two match records are added, and fewer when the battle has fewer players.
  for (int32_t p = 0; p < players && p < 2; ++p) {
    if (const RoundJudge::MatchRecord* record = judge.GetMatchRecord(p)) {
      // The record is hashed as raw 32-bit words; the size is divided by four rounding down, so
      // trailing bytes beyond a multiple of four are left out.
      uint32_t words[sizeof(RoundJudge::MatchRecord) / 4];
      std::memcpy(words, record, sizeof(words));
      for (uint32_t word : words) digest.Add(word);
    }
  }
}

void AddCharacter(Digest& digest, Character& character) {
  digest.Add(*character.GetWorldPosition());
  digest.Add(*character.GetFocusPoint());
  // The gauges go in a fixed order: vitality, recoverable vitality, super, revenge, stun.
  Fixed gauges[5] = {};
  character.GetVitality(&gauges[0]);
  character.GetRecoverableVitality(&gauges[1]);
  character.GetSuperGauge(&gauges[2]);
  character.GetRevengeGauge(&gauges[3]);
  character.GetStun(&gauges[4]);
  for (Fixed gauge : gauges) digest.Add(gauge);
  digest.Add(character.GetStateKind());
  digest.Add(character.GetStateWord());
  digest.Add(character.GetStateCounter());
  digest.Add(character.GetFreezeCounter());
  digest.Add(character.GetCurrentMoveFlags());
  digest.Add(character.GetVerticalVelocity());
  digest.Add(character.IsDefeated());
  digest.Add(character.GetFinishFlags());
}

// The stage's clocks, its script generator and its objects (what the fighters may meet).
void AddStage(Digest& digest, StageManager& stage) {
  digest.Add(stage.GetStageClock());
  digest.Add(stage.GetRoundClock());
  digest.Add(stage.GetScriptRandom().GetSeed());
  digest.Add(stage.GetComboCount());
  const StageObjectManager* objects = stage.GetObjects();
  // A stage without an object manager contributes its clocks, script seed and combo count only.
  if (objects == nullptr) return;
  digest.Add(objects->GetCount());
  // Objects are added in list order, so the same objects linked in a different order give a
  // different digest.
  for (const StageObject* o = objects->First(); o != nullptr; o = o->listNext) digest.Add(o->GetPosition());
}

}  // namespace

uint32_t HashBattleState(BattleSystem& battle) {
  Digest digest;
  AddFlow(digest, battle);
  const int32_t players = battle.GetPlayerCount();
  if (const RoundJudge* judge = battle.GetRoundJudge()) AddJudge(digest, *judge, players);
  // Only character slots 0 and 1 are visited; an empty slot is skipped.
  for (int32_t i = 0; i < 2; ++i) {
    if (Character* character = battle.GetCharacter(i)) AddCharacter(digest, *character);
  }
  auto* effects = static_cast<EffectObjectManager*>(battle.GetModule(kModuleEffectObjects));
  for (int32_t i = 0; effects != nullptr && i < 2; ++i) digest.Add(effects->CountLive(i));
  if (auto* stage = static_cast<StageManager*>(battle.GetModule(kModuleStage))) AddStage(digest, *stage);
  return digest.Value();
}
