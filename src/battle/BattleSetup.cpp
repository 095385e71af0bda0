/*
 * Holds the per-option range table and the reset defaults of the setup and record structures. The
 * builder, its option setters and the event decoder all restore options through
 * ResetBattleOptions, so each option's default lives only in kOptionRanges.
 */
#include "battle/BattleSetup.h"

#include <cstring>

namespace {

constexpr BattleOptionRange kOnOff{0, 1, 1};
constexpr BattleOptionRange kThreeWay{0, 2, 1};
// Levels 0..8 default to 0, the range into which the option decoder's Level stores a -1..7 level
// shifted by one, or 8 for the top.
constexpr BattleOptionRange kLevel{0, 8, 0};
constexpr BattleOptionRange kSigned{-100, 100, 0};

constexpr BattleOptionRange kOptionRanges[kBattleOptionCount] = {
    kOnOff, kOnOff, kOnOff, kOnOff, kOnOff, kOnOff,           // 0-5
    kThreeWay, kThreeWay, kThreeWay,                          // 6-8
    {0, 3, 1},                                                // 9
    kOnOff, kOnOff, kOnOff, kOnOff, kOnOff, kOnOff, kOnOff,   // 10-16
    kOnOff, kOnOff, kOnOff, kOnOff,                           // 17-20
    {-100, 200, 0},                                           // 21
    kOnOff,                                                   // 22
    {0, 1, 0}, {0, 1, 0},                                     // 23, 24
    kOnOff,                                                   // 25
    kLevel, kSigned, kLevel, kSigned, kLevel,                 // 26-30
    kSigned, kSigned, kLevel, kSigned, kSigned, kLevel,       // 31-36
    kSigned, kSigned, kSigned, kSigned,                       // 37-40
    kOnOff, kOnOff,                                           // 41, 42
};

constexpr Fixed kUnsetGauge = -kFixedOne;

}  // namespace

// There is no bounds check, so option must be 0..42; SetOption checks this before calling.
const BattleOptionRange& GetBattleOptionRange(int option) { return kOptionRanges[option]; }

void ResetBattleOptions(int32_t* options) {
  for (int k = 0; k < kBattleOptionCount; ++k) options[k] = kOptionRanges[k].defaultValue;
}

void BattlePlayerSetup::Reset() {
  // Zeroing first gives 0 to every field not named below, such as the name, the super and revenge
  // gauges and the statistics. statisticCondition ends as {-1, 0, 0, 0, -1}.
  std::memset(this, 0, sizeof(*this));
  characterId = costume = colour = playerKind = padIndex = -1;
  vitality = vitalityMax = recoverableVitality = recoverableVitalityMax = kUnsetGauge;
  superGaugeMax = FixedFromInt(1000);
  revengeGaugeMax = FixedFromInt(400);
  stun = 0;
  stunMax = kUnsetGauge;
  computerStrength = -1;
  entranceKind = 1;
  playerClass = -1;
  ResetBattleOptions(options);
  statisticCondition[0] = -1;
  statisticCondition[4] = -1;
}

void BattleSetup::Reset() {
  for (BattlePlayerSetup& player : players) player.Reset();
  difficulty = 2;
  roundTime = FixedFromInt(99);
  timerSpeedIndex = 1;
  commonWord = 1;
  // battleMode and stageId stay at -1, so the builder's RequestCommon and RequestStage refuse
  // until they are set.
  battleMode = -1;
  gameSpeedIndex = 2;
  rounds = 3;
  postEffectQuality = 6;
  lanFlag = 0;
  replayMode = 0;
  continueOffer = 1;
  winLimit = 0;
  playerCount = 2;
  stageId = -1;
  musicId = -1;
  battleNumber = 0;
  flagWord = 0;
  randomSeed = 0;
  mode2Time = 0;
  mode2Extra = 0;
}

void BattleSetup::GetCommonRequestWords(int32_t* out) const {
  // Copies the twelve words from difficulty through winLimit in one block. This only works because
  // the header's static_asserts pin the packed layout. out must have room for twelve words.
  std::memcpy(out, reinterpret_cast<const char*>(this) + offsetof(BattleSetup, difficulty),
              12 * sizeof(int32_t));
}

void BattlePlayerRecord::Reset() {
  setup.Reset();
  std::memset(wonRounds, 0, sizeof(wonRounds));
  for (int32_t& word : words576) word = -1;
  offenceGrade = defenceGrade = techniqueGrade = resultBonus = 0;
}

void BattleRecord::Reset() {
  for (BattlePlayerRecord& player : players) player.Reset();
  judgeWord = 0;
  matchWinner = -1;
  mode2RemainingTime = 0;
  mode2Extra = 0;
}
