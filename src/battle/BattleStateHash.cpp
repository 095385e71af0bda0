#include "battle/BattleStateHash.h"

#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"

namespace {

// 32-bit FNV-1a, word by word.
class Digest {
 public:
  void Add(uint32_t word) {
    for (int32_t i = 0; i < 4; ++i) {
      value_ ^= (word >> (8 * i)) & 0xFF;
      value_ *= 16777619u;
    }
  }
  void Add(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    Add(bits);
  }
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 2166136261u;
};

void AddCharacter(Digest& digest, Character& character) {
  const Vec4* at = character.GetWorldPosition();
  digest.Add(at->x);
  digest.Add(at->y);
  digest.Add(at->z);
  Fixed gauges[5] = {};
  character.GetVitality(&gauges[0]);
  character.GetRecoverableVitality(&gauges[1]);
  character.GetSuperGauge(&gauges[2]);
  character.GetRevengeGauge(&gauges[3]);
  character.GetStun(&gauges[4]);
  for (Fixed gauge : gauges) digest.Add(static_cast<uint32_t>(gauge));
  digest.Add(static_cast<uint32_t>(character.GetStateKind()));
}

}  // namespace

uint32_t HashBattleState(BattleSystem& battle) {
  Digest digest;
  digest.Add(static_cast<uint32_t>(battle.GetPhase()));
  digest.Add(battle.GetRandom()->GetSeed());
  if (const RoundJudge* judge = battle.GetRoundJudge()) {
    Fixed left = 0;
    judge->GetTimeLeft(&left);
    digest.Add(static_cast<uint32_t>(left));
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (Character* character = battle.GetCharacter(i)) AddCharacter(digest, *character);
  }
  return digest.Value();
}
