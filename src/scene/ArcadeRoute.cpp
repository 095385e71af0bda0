/*
 * Tracks a player's progress through a route. Advance moves past a won battle to the next battle
 * not skipped, or marks the route done. On arcade routes it first lets InsertRival open or close
 * battle 8, using the record's statistics and the CPU round count. BattleCount keeps every loop
 * inside the 13 battles, whatever count holds.
 */
#include "scene/ArcadeRoute.h"

#include "battle/BattleSetup.h"
#include "scene/GameContext.h"

namespace {

struct BonusThresholds {
  int32_t roundsWon;  // rounds won by finish kind 6
  int32_t technique;  // statistics 30 + 31
  int32_t special;    // statistic 35
};

// By the rounds of a match against the computer; other values can never be reached.
BonusThresholds ThresholdsForRounds(int32_t rounds) {
  // With 3 rounds, the first bonus opponent needs statistic 45 at 2 or more; the second also needs
  // statistics 30 and 31 to sum to 5 and statistic 35 to reach 10.
  switch (rounds) {
    case 1: return {1, 3, 5};
    case 3: return {2, 5, 10};
    case 5: return {3, 7, 15};
    case 7: return {4, 9, 20};
    default: return {65535, 65535, 65535};
  }
}

// Both ends are included, so 47..53 adds seven entries, and the 64-bit total cannot overflow.
int64_t Sum(const int32_t* statistics, int first, int last) {
  int64_t sum = 0;
  for (int i = first; i <= last; ++i) sum += statistics[i];
  return sum;
}

}  // namespace

void ArcadeRoute::Reset() {
  // Character -1 makes the next Build rebuild the route for any character.
  kind = count = current = flags = done = 0;
  character = rival = homeStage = music = -1;
}

int32_t ArcadeRoute::BattleCount() const {
  if (count < 0) return 0;
  return count > kRouteMaxBattles ? kRouteMaxBattles : count;
}

const RouteBattle* ArcadeRoute::CurrentBattle() const {
  if (current < 0 || current >= kRouteMaxBattles) return nullptr;
  return &battles[current];
}

int32_t ArcadeRoute::CountRemaining() const {
  // The loop starts at current itself, so the battle being fought counts unless it is skipped.
  if (done != 0 || current < 0) return 0;
  int32_t remaining = 0;
  for (int32_t i = current; i < BattleCount(); ++i) {
    if (battles[i].skip == 0) ++remaining;
  }
  return remaining;
}

void ArcadeRoute::Advance(const BattlePlayerRecord& record, int32_t stayFlag) {
  if (done != 0) return;
  // The bonus is decided before the stay check, so a match that keeps the position still opens or
  // closes battle 8.
  if (kind == kRouteArcade) InsertRival(record);
  if (stayFlag != 0) return;
  // A damaged position: before the battles looks from the first one, past them finds none.
  int32_t first = kRouteMaxBattles;
  if (current < 0) first = 0;
  if (current >= 0 && current < kRouteMaxBattles) first = current + 1;
  // With current 7, battle 8 skipped and a count of 9, nothing is found and the route is done.
  for (int32_t i = first; i < BattleCount(); ++i) {
    if (battles[i].skip == 0) {
      current = i;
      return;
    }
  }
  done = 1;
}

void ArcadeRoute::InsertRival(const BattlePlayerRecord& record) {
  const BonusThresholds limits = ThresholdsForRounds(GameContext::Instance().cpuRounds);
  const int32_t* s = record.setup.statistics;
  const int32_t continues = record.setup.continues;
  const bool rival = continues == 0 && Sum(s, 47, 53) == 0 && s[45] >= limits.roundsWon;
  const bool secret = rival && Sum(s, 30, 31) >= limits.technique && s[35] >= limits.special;
  // A clean record that reached the eighth battle keeps the decision it has.
  if (continues == 0 && current >= 7) return;
  RouteBattle& bonus = battles[kRouteBonusBattle];
  // When the record qualifies for 18 but the player is character 18, this branch is passed and the
  // next one gives the bonus to 17.
  if (secret && character != kBonusOpponentSecond) {
    flags |= kRouteBonusFirst | kRouteBonusSecond;
    bonus.opponent = kBonusOpponentSecond;
    bonus.music = 40;
    bonus.skip = 0;
  } else if (rival && character != kBonusOpponentFirst) {
    flags = (flags & ~kRouteBonusSecond) | kRouteBonusFirst;
    bonus.opponent = kBonusOpponentFirst;
    bonus.music = 39;
    bonus.skip = 0;
  } else {
    flags &= ~(kRouteBonusFirst | kRouteBonusSecond);
    // Skip 1 makes Advance and CountRemaining pass battle 8 over.
    bonus.skip = 1;
  }
}
