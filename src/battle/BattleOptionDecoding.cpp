/*
 * Rewrites a per-player option block from event-battle items and turns an event's clear condition
 * into the five-word statistic condition. DecodeBattleOptionItems restores every option default,
 * then passes each item to ApplyItem. The item's code picks the option words and whether its value
 * is stored by the signed-range rule, by the level rule or as a fixed value. DecodeEventCondition
 * copies the threshold and the flagged words and takes the mode from the code's low four bits. It
 * looks the statistic up in kConditionGroups by bits 4..15 and by the single set bit of the upper
 * half.
 */
#include "battle/BattleOptionDecoding.h"

#include "battle/BattleSetup.h"

namespace {

// -2 stores 0, a value within -100..100 is stored, anything else leaves the option.
void Ranged(int32_t* options, int option, int32_t x) {
  if (x == -2) {
    options[option] = 0;
  } else if (x >= -100 && x <= 100) {
    options[option] = x;
  }
}

// A level -1..7 is stored shifted by one; 5 and -3 are the event data's names for top and zero.
void Level(int32_t* options, int option, int32_t x) {
  if (x == 5) {
    options[option] = 8;
  } else if (x == -3) {
    options[option] = 0;
  } else if (x >= -1 && x <= 7) {
    options[option] = x + 1;
  }
}

// The code picks the option words. The second code of each signed pair stores the value negated,
// so code 101 with value 30 stores -30 in option 39. The 5xx codes ignore the value and only set
// fixed words, and any code not listed leaves the block as it is.
void ApplyItem(int32_t* options, int code, int32_t v) {
  switch (code) {
    case 100: Ranged(options, 39, v); break;
    case 101: Ranged(options, 39, -v); break;
    case 102: Ranged(options, 40, v); break;
    case 103: Ranged(options, 40, -v); break;
    case 200: Ranged(options, 27, v); Ranged(options, 29, v); break;
    case 201: Ranged(options, 27, -v); Ranged(options, 29, -v); break;
    case 202: Level(options, 26, v); Level(options, 28, v); break;
    case 300: Ranged(options, 32, v); break;
    case 301: Ranged(options, 32, -v); break;
    case 302: Ranged(options, 31, v); break;
    case 303: Ranged(options, 31, -v); break;
    case 304: Level(options, 30, v); break;
    case 400: Ranged(options, 35, v); break;
    case 401: Ranged(options, 35, -v); break;
    case 402: Ranged(options, 34, v); break;
    case 403: Ranged(options, 34, -v); break;
    case 404: Level(options, 33, v); break;
    case 500: options[0] = 0; break;
    case 501: options[4] = 0; options[5] = 0; break;
    case 502: options[1] = 0; break;
    case 503: options[6] = 0; options[7] = 0; break;
    case 504: options[8] = 0; break;
    case 505: options[15] = 0; break;
    case 506: options[9] = 0; break;
    case 507: options[16] = 0; break;
    case 508: options[11] = 0; break;
    case 509: options[12] = 0; break;
    case 510: options[13] = 0; break;
    case 511: options[14] = 0; options[33] = 6; break;
    case 512: options[19] = 0; break;
    case 513: options[20] = 0; break;
    case 514: options[25] = 0; break;
    // Option 21 takes the wider range -100..200, the same range its entry in the option range
    // table gives.
    case 600:
      if (v == -2) {
        options[21] = 0;
      } else if (v >= -100 && v <= 200) {
        options[21] = v;
      }
      break;
    case 601: options[21] = -100; break;
    case 602: options[22] = 0; break;
    case 700: options[41] = 0; break;
    case 701: options[42] = 0; break;
    default: break;
  }
}

// One entry per value of bits 4..15 of a condition code; byBit is indexed by which single upper
// bit is set.
struct ConditionGroup {
  uint32_t group;
  int32_t byBit[16];  // statistic for condition bits 16..31; -1 none
  bool anyBit;        // every bit selects byBit[0]
};

constexpr int32_t N = -1;
constexpr ConditionGroup kConditionGroups[] = {
    {16, {19, 24, 20, 22, 23, 25, N, N, N, N, N, N, N, N, N, N}, false},
    {64, {27, 32, 28, 30, 31, 33, N, N, N, N, N, N, N, 44, 45, N}, false},
    {128, {10, 15, 11, 13, 14, 16, N, N, 6, 4, 1, N, 38, N, N, N}, false},
    {32, {6}, true},
    {1024, {36}, true},
    {2048, {35}, true},
    {4096, {39}, true},
};

constexpr int32_t kStatisticMatchesWon = 55;

// Example: code 0x00020040 has group 64 and upper bits 2, which is the single bit 1, so the
// statistic is 32. Upper bits with two bits set, such as 3, match no bit of a non-anyBit group and
// give -1. A group missing from the table also gives -1.
int32_t ConditionStatistic(uint32_t code) {
  const uint32_t group = code & 0xFFF0;  // bits 4..15 as they stand
  const uint32_t bits = code >> 16;
  for (const ConditionGroup& entry : kConditionGroups) {
    if (entry.group != group) continue;
    if (entry.anyBit) return bits != 0 ? entry.byBit[0] : -1;
    for (int bit = 0; bit < 16; ++bit) {
      if (bits == (1u << bit)) return entry.byBit[bit];
    }
    return -1;
  }
  return -1;
}

}  // namespace

int32_t DecodeBattleOptionItems(int32_t* options, const BattleOptionItem* items, int32_t count) {
  ResetBattleOptions(options);
  // Items apply in order, so a later item on the same option overrides an earlier one. A count of
  // zero or less leaves the defaults.
  for (int32_t i = 0; i < count; ++i) ApplyItem(options, items[i].code, items[i].value);
  return 1;
}

void DecodeEventCondition(const EventCondition& source, int32_t* out) {
  // out must hold five words, laid out as BattlePlayerSetup::statisticCondition; words 3 and 4
  // keep these defaults unless flag bits 2 and 4 are set.
  out[0] = -1;
  out[1] = source.threshold;
  out[2] = 0;
  out[3] = 0;
  out[4] = -1;
  if (source.flags & 2) out[3] = source.word3;
  if (source.flags & 4) out[4] = source.word4;
  // A zero code always means the matches-won statistic with mode 2, without consulting the groups.
  if (source.code == 0) {
    out[0] = kStatisticMatchesWon;
    out[2] = 2;
    return;
  }
  // The low four bits choose only the mode, since ConditionStatistic masks them off. Code
  // 0x00040081 gets mode 2, and from group 128 and bit 2 it gets statistic 11.
  switch (source.code & 0xF) {
    case 1: out[2] = 2; break;
    case 2: out[2] = 3; break;
    default: break;
  }
  out[0] = ConditionStatistic(source.code);
}
