// "Util": the scripts' read access to the battle (clocks, round and match state, speed,
// positions, random numbers, battle signals, combo count, music volume, final-battle
// conditions) and the ground rotation.
#include <cstdlib>

#include "battle/BattleSetup.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/Character.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageScriptLibraries.h"
#include "battle/stage/StageSignalList.h"
#include "script/ScriptArguments.h"

namespace {

constexpr int32_t kFinalBossRoster = 16;

int ReturnNumber(lua_State* state, float value) { return StageReturnNumbers(state, &value, 1); }

// The Return helpers empty the Lua stack before pushing, so the script gets exactly one result
// whatever arguments it passed.
int ReturnFlag(lua_State* state, bool value) {
  lua_settop(state, 0);
  lua_pushboolean(state, value ? 1 : 0);
  return 1;
}

int ReturnNil(lua_State* state) {
  lua_settop(state, 0);
  lua_pushnil(state);
  return 1;
}

int ReturnVector(lua_State* state, const Vec4& v) {
  const float values[3] = {v.x, v.y, v.z};
  return StageReturnNumbers(state, values, 3);
}

// Fixed is 16.16 here: the low half is the fraction and the high half whole frames, so 0x00018000
// gives 0.5 + 1 = 1.5.
float FixedToFrames(Fixed v) {
  return static_cast<float>(v & 0xFFFF) * (1.0f / 65536.0f) + static_cast<float>(v >> 16);
}

// A signal kind given by number or by name.
int32_t SignalKindArg(lua_State* state, int index) {
  // A number is used as the kind as it stands, even out of range; CheckSignal refuses negative
  // kinds, while SearchSignal passes them on.
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  return StageSignalKindFromName(StageArgString(state, index));
}

int32_t RoundWins(int32_t player) {
  return BattleSystem::Instance().GetPlayerRecord(player)->wonRounds[7];
}

// Integer half of the round setting: 3 rounds give 1 and 5 give 2. With no setup it is 0, so any
// win count reaches it.
int32_t HalfRoundSetting() {
  const BattleSetup* setup = BattleSystem::Instance().GetSetup();
  return setup != nullptr ? setup->rounds / 2 : 0;
}

// The first player with the final-battle entrance, or -1.
int32_t FinalBattlePlayer() {
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t p = 0; p < battle.GetPlayerCount(); ++p) {
    const BattlePlayerSetup* setup = battle.GetPlayerSetup(p);
    if (setup != nullptr && setup->entranceKind == 2) return p;
  }
  return -1;
}

int GetFrame(lua_State* state) {
  StageManager* stage = CurrentStage();
  // Without a stage the clock functions return nil rather than 0, so a script can tell a missing
  // stage from frame zero.
  return stage != nullptr ? ReturnNumber(state, stage->GetStageClock()) : ReturnNil(state);
}

int GetRoundFrame(lua_State* state) {
  StageManager* stage = CurrentStage();
  return stage != nullptr ? ReturnNumber(state, stage->GetRoundClock()) : ReturnNil(state);
}

int GetRoundCount(lua_State* state) {
  StageManager* stage = CurrentStage();
  return stage != nullptr ? ReturnNumber(state, static_cast<float>(stage->GetStartCount())) : ReturnNil(state);
}

int CheckRoundFinal(lua_State* state) {
  RoundJudge* judge = BattleSystem::Instance().GetRoundJudge();
  const int32_t kind = judge != nullptr ? judge->GetRoundKind() : 0;
  // Round kinds -3 and -2 count as final; with no judge the kind is taken as 0, which does not.
  return ReturnNumber(state, kind == -3 || kind == -2 ? 1.0f : 0.0f);
}

int GetSpeed(lua_State* state) { return ReturnNumber(state, BattleSystem::Instance().GetPlayerFrameStepF(-1)); }

int GetBasePosition(lua_State* state) { return ReturnVector(state, *BattleSystem::Instance().GetBasePosition()); }

int GetCharaPosition(lua_State* state) {
  Character* character = BattleSystem::Instance().GetCharacter(StageArgInteger(state, 1));
  return ReturnVector(state, character != nullptr ? *character->GetPointPosition(0) : Vec4{0, 0, 0, 0});
}

int GetRandom(lua_State* state) {
  const int count = lua_gettop(state);
  const int32_t a = StageArgInteger(state, 1);
  const int32_t b = StageArgInteger(state, 2);
  // Dropping the low 8 bits leaves a 24-bit value, which a float holds exactly.
  const uint32_t r = BattleSystem::Instance().GetRandom()->NextUInt() >> 8;
  float result = static_cast<float>(r);
  // With one argument a the range is 0..a (a = 5 gives r % 6), and a negative a gives 0. With no
  // argument, or more than two, the raw 24-bit value is returned.
  if (count == 1) {
    result = a < 0 ? 0.0f : static_cast<float>(r % (static_cast<uint32_t>(a) + 1));
  } else if (count == 2) {
    // Two arguments give a..b: a = 3, b = 7 makes m = 5 and the result 3 + r % 5. When b = a - 1,
    // m is 0 and a is returned, so the modulo never divides by zero.
    const int32_t m = b - a + 1;
    result = m == 0 ? static_cast<float>(a)
                    : static_cast<float>(a + static_cast<int32_t>(r % static_cast<uint32_t>(std::abs(m))));
  }
  return ReturnNumber(state, result);
}

int GetFltRandom(lua_State* state) { return ReturnNumber(state, BattleSystem::Instance().GetRandom()->NextFloat()); }

int CheckSignal(lua_State* state) {
  const int count = lua_gettop(state);
  const int32_t kind = SignalKindArg(state, 1);
  const Vec4 p{StageArgNumber(state, 2), StageArgNumber(state, 3), StageArgNumber(state, 4), 1};
  const float radius = StageArgNumber(state, 5);
  StageManager* stage = CurrentStage();
  StageSignalList* signals = stage != nullptr ? stage->GetSignals() : nullptr;
  // -1 is the not-found answer for both forms, and also the answer when there is no stage or
  // signal list.
  if (signals == nullptr || kind < 0) return ReturnNumber(state, -1);
  // With a radius given the answer is only 0 or -1; without one, it is the best parameter among
  // signals of that kind around the point.
  if (count >= 5) return ReturnNumber(state, signals->AnyNear(kind, p, radius) ? 0.0f : -1.0f);
  return ReturnNumber(state, static_cast<float>(signals->BestParameter(p, kind)));
}

int SearchSignal(lua_State* state) {
  const int32_t kind = SignalKindArg(state, 1);
  const int32_t start = StageArgInteger(state, 2);
  StageManager* stage = CurrentStage();
  StageSignalList* signals = stage != nullptr ? stage->GetSignals() : nullptr;
  return ReturnNumber(state, signals != nullptr ? static_cast<float>(signals->Search(kind, start)) : -1.0f);
}

int GetSignalPosition(lua_State* state) {
  const int32_t index = StageArgInteger(state, 1);
  StageManager* stage = CurrentStage();
  // A missing stage, a missing list, or no signal at the index all give the origin.
  const StageSignal* signal = stage != nullptr && stage->GetSignals() != nullptr ? stage->GetSignals()->At(index) : nullptr;
  return ReturnVector(state, signal != nullptr ? signal->position : Vec4{0, 0, 0, 0});
}

int CheckCombo(lua_State* state) {
  StageManager* stage = CurrentStage();
  // Unlike the clocks, a missing stage gives 0 here rather than nil.
  return ReturnNumber(state, stage != nullptr ? static_cast<float>(stage->GetComboCount()) : 0.0f);
}

int CheckKO(lua_State* state) {
  RoundJudge* judge = BattleSystem::Instance().GetRoundJudge();
  return ReturnFlag(state, judge != nullptr && judge->GetFinishKind() != 0);
}

int CheckFinish(lua_State* state) {
  RoundJudge* judge = BattleSystem::Instance().GetRoundJudge();
  const int32_t winner = judge != nullptr ? judge->GetRoundWinner() : -1;
  // True once a winner of 0 or 1 has at least half the round setting in recorded wins (3 rounds: 1
  // win); no judge gives winner -1 and false.
  return ReturnFlag(state, winner >= 0 && winner < 2 && RoundWins(winner) >= HalfRoundSetting());
}

int GetAgglutinateTime(lua_State* state) {
  RoundJudge* judge = BattleSystem::Instance().GetRoundJudge();
  Fixed time = 0;
  // Without a judge the time stays 0, so the script gets 0.0 frames.
  if (judge != nullptr) judge->GetAgglutinateTime(&time);
  return ReturnNumber(state, FixedToFrames(time));
}

int GetBgmVolume(lua_State* state) {
  auto* sound = static_cast<BattleSoundManager*>(BattleSystem::Instance().GetModule(kModuleSound));
  return ReturnNumber(state, sound != nullptr ? sound->GetBgmVolume() : 0.0f);
}

int IsStartDemo(lua_State* state) { return ReturnFlag(state, BattleSystem::Instance().GetPhase() == 0); }

// All of these must hold: a final battle, a player with entrance kind 2, a character at that
// index, and that player's setup naming roster 16. Only then is *player written, so callers start
// it at -1.
bool IsFinalBossBattle(int32_t* player) {
  BattleSystem& battle = BattleSystem::Instance();
  if (!battle.IsFinalBattle()) return false;
  const int32_t p = FinalBattlePlayer();
  // The character fought with is the one of the player's setup.
  const BattlePlayerSetup* setup = p >= 0 ? battle.GetPlayerSetup(p) : nullptr;
  if (battle.GetCharacter(p) == nullptr || setup == nullptr || setup->characterId != kFinalBossRoster) return false;
  *player = p;
  return true;
}

int CheckWarning(lua_State* state) {
  int32_t p = -1;
  if (BattleSystem::Instance().GetPhase() == 0 || !IsFinalBossBattle(&p)) return ReturnFlag(state, false);
  // 1 - p is the other player of a two-player battle; that opponent must have reached half the
  // round setting before vitality is looked at.
  if (RoundWins(1 - p) < HalfRoundSetting()) return ReturnFlag(state, false);
  Fixed ratio = 0;
  // ratio starts at 0, so if the call leaves it unwritten the check below passes.
  BattleSystem::Instance().GetCharacter(p)->GetVitalityRatio(&ratio);
  return ReturnFlag(state, ratio <= 0x3333);
}

int CheckFinalBattle(lua_State* state) {
  int32_t p = -1;
  return ReturnFlag(state, IsFinalBossBattle(&p));
}

int SetGroundRotate(lua_State* state) {
  const float degrees = StageArgNumber(state, 1);
  // kStageDegrees turns the script's degrees into the stage's angle unit; with no stage the call
  // does nothing.
  if (StageManager* stage = CurrentStage()) stage->SetGroundRotation(degrees * kStageDegrees);
  return StageReturnNothing(state);
}

// Lua registration stops at the {nullptr, nullptr} entry, so it must stay last.
const luaL_Reg kFunctions[] = {
    {"GetFrame", GetFrame},
    {"GetRoundFrame", GetRoundFrame},
    {"GetRoundCount", GetRoundCount},
    {"CheckRoundFinal", CheckRoundFinal},
    {"GetSpeed", GetSpeed},
    {"GetBasePosition", GetBasePosition},
    {"GetCharaPosition", GetCharaPosition},
    {"GetRandom", GetRandom},
    {"GetFltRandom", GetFltRandom},
    {"CheckSignal", CheckSignal},
    {"SearchSignal", SearchSignal},
    {"GetSignalPosition", GetSignalPosition},
    {"CheckCombo", CheckCombo},
    {"CheckKO", CheckKO},
    {"CheckFinish", CheckFinish},
    {"GetAgglutinateTime", GetAgglutinateTime},
    {"GetBgmVolume", GetBgmVolume},
    {"IsStartDemo", IsStartDemo},
    {"CheckWarning", CheckWarning},
    {"CheckFinalBattle", CheckFinalBattle},
    {"SetGroundRotate", SetGroundRotate},
    {nullptr, nullptr},
};

}  // namespace

// The array has static storage, so the returned pointer stays valid for the whole run.
const luaL_Reg* StageUtilLibrary() { return kFunctions; }
