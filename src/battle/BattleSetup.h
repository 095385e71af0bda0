#pragma once
// The match description shared byte for byte by the game session, the setup builder, the battle
// system, replays and the other cabinet of a LAN battle, and the record of a finished match.
#include <cstddef>
#include <cstdint>

#include "core/Fixed.h"

constexpr int kBattleOptionCount = 43;
constexpr int kBattleStatisticCount = 56;
constexpr int kBattleNameLength = 10;
constexpr int kBattleMaxPlayers = 2;

// Options with meaning outside the setup itself.
constexpr int kOptionRoundStartGauge1 = 26;
constexpr int kOptionRoundStartGauge2 = 28;
constexpr int kOptionRoundStartGauge3 = 30;
constexpr int kOptionRoundStartGauge4 = 33;
constexpr int kOptionRoundStartGauge5 = 36;
constexpr int kOptionCharacterFlag = 41;

#pragma pack(push, 4)
struct BattlePlayerSetup {
  int32_t characterId;       // roster index 0..18
  int32_t costume;
  int32_t colour;
  int32_t playerKind;        // 0, 1 human (1: the other cabinet), 2 computer
  int32_t padIndex;
  Fixed vitality;            // -1.0: maximum
  Fixed vitalityMax;         // -1.0: the character's default
  Fixed recoverableVitality;
  Fixed recoverableVitalityMax;
  Fixed superGauge;          // super-combo gauge, at most 1000.0
  Fixed superGaugeMax;
  Fixed revengeGauge;        // at most 400.0
  Fixed revengeGaugeMax;
  Fixed stun;
  Fixed stunMax;             // -1.0: the character's default
  int32_t carriedScore;
  int32_t continues;
  int32_t winStreak;
  int32_t computerStrength;  // -1: from the computer-opponent tables
  int32_t entranceKind;      // 0 none, 1 normal, 2 final battle, 3 special
  int32_t cardFlag;
  char16_t name[kBattleNameLength];
  int32_t reserved104;
  int32_t battlePoints;
  int32_t word112;
  int32_t playerClass;
  int32_t word120;
  int32_t commentWord;       // 0 automatic, 1..14 a fixed result comment
  int32_t options[kBattleOptionCount];
  int32_t statistics[kBattleStatisticCount];
  int32_t statisticCondition[5];  // {statistic, threshold, mode, word, word}

  void Reset();
};

struct BattleSetup {
  BattlePlayerSetup players[kBattleMaxPlayers];
  int32_t difficulty;
  Fixed roundTime;           // seconds; -2.0: no time limit
  int32_t timerSpeedIndex;
  int32_t commonWord;
  int32_t battleMode;        // -1 unset, 0..7
  int32_t gameSpeedIndex;
  int32_t rounds;
  int32_t postEffectQuality;
  int32_t lanFlag;
  int32_t replayMode;        // 1 record, 2 play back
  int32_t continueOffer;
  int32_t winLimit;
  int32_t playerCount;
  int32_t stageId;
  int32_t musicId;
  int32_t battleNumber;
  int32_t flagWord;          // bit 0: match limit forced
  int32_t randomSeed;
  Fixed mode2Time;
  Fixed mode2Extra;

  void Reset();
  // The twelve common words 1088..1132 that the common resource request carries.
  void GetCommonRequestWords(int32_t* out) const;
  // Round wins a player needs to take the match.
  int32_t RoundsToWin() const { return rounds / 2 + 1; }
};

struct BattlePlayerRecord {
  BattlePlayerSetup setup;   // as at the end of the match, with gauges and results replaced
  int32_t wonRounds[8];      // finish kinds of the rounds won, then the won-round count
  int32_t words576[3];
  int32_t offenceGrade;
  int32_t defenceGrade;
  int32_t techniqueGrade;
  int32_t resultBonus;

  void Reset();
};

struct BattleRecord {
  BattlePlayerRecord players[kBattleMaxPlayers];
  int32_t judgeWord;
  int32_t matchWinner;       // -1 none
  Fixed mode2RemainingTime;
  int32_t mode2Extra;

  void Reset();
};
#pragma pack(pop)

static_assert(sizeof(BattlePlayerSetup) == 544);
static_assert(offsetof(BattlePlayerSetup, padIndex) == 16);
static_assert(offsetof(BattlePlayerSetup, vitality) == 20);
static_assert(offsetof(BattlePlayerSetup, superGauge) == 36);
static_assert(offsetof(BattlePlayerSetup, revengeGauge) == 44);
static_assert(offsetof(BattlePlayerSetup, stun) == 52);
static_assert(offsetof(BattlePlayerSetup, carriedScore) == 60);
static_assert(offsetof(BattlePlayerSetup, computerStrength) == 72);
static_assert(offsetof(BattlePlayerSetup, entranceKind) == 76);
static_assert(offsetof(BattlePlayerSetup, cardFlag) == 80);
static_assert(offsetof(BattlePlayerSetup, name) == 84);
static_assert(offsetof(BattlePlayerSetup, battlePoints) == 108);
static_assert(offsetof(BattlePlayerSetup, playerClass) == 116);
static_assert(offsetof(BattlePlayerSetup, commentWord) == 124);
static_assert(offsetof(BattlePlayerSetup, options) == 128);
static_assert(offsetof(BattlePlayerSetup, statistics) == 300);
static_assert(offsetof(BattlePlayerSetup, statisticCondition) == 524);

static_assert(sizeof(BattleSetup) == 1168);
static_assert(offsetof(BattleSetup, players[1]) == 544);
static_assert(offsetof(BattleSetup, difficulty) == 1088);
static_assert(offsetof(BattleSetup, roundTime) == 1092);
static_assert(offsetof(BattleSetup, commonWord) == 1100);
static_assert(offsetof(BattleSetup, battleMode) == 1104);
static_assert(offsetof(BattleSetup, rounds) == 1112);
static_assert(offsetof(BattleSetup, lanFlag) == 1120);
static_assert(offsetof(BattleSetup, winLimit) == 1132);
static_assert(offsetof(BattleSetup, playerCount) == 1136);
static_assert(offsetof(BattleSetup, stageId) == 1140);
static_assert(offsetof(BattleSetup, musicId) == 1144);
static_assert(offsetof(BattleSetup, battleNumber) == 1148);
static_assert(offsetof(BattleSetup, randomSeed) == 1156);
static_assert(offsetof(BattleSetup, mode2Time) == 1160);
static_assert(offsetof(BattleSetup, mode2Extra) == 1164);

static_assert(sizeof(BattlePlayerRecord) == 604);
static_assert(offsetof(BattlePlayerRecord, wonRounds) == 544);
static_assert(offsetof(BattlePlayerRecord, words576) == 576);
static_assert(offsetof(BattlePlayerRecord, offenceGrade) == 588);
static_assert(offsetof(BattlePlayerRecord, resultBonus) == 600);

static_assert(sizeof(BattleRecord) == 1224);
static_assert(offsetof(BattleRecord, judgeWord) == 1208);
static_assert(offsetof(BattleRecord, matchWinner) == 1212);
static_assert(offsetof(BattleRecord, mode2RemainingTime) == 1216);
static_assert(offsetof(BattleRecord, mode2Extra) == 1220);

// The permitted range and default of each option word; setters store a value inside the range,
// -2 selects the default, anything else is ignored.
struct BattleOptionRange {
  int32_t min, max, defaultValue;
};
const BattleOptionRange& GetBattleOptionRange(int option);
void ResetBattleOptions(int32_t* options);
