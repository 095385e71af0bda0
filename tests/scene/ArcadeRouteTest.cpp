/*
 * Tests how a built route moves forward: counting battles left, Advance, and InsertRival deciding
 * whether the bonus battle at index 8 opens. SetUp resets the shared GameContext and builds a
 * nine-battle route by hand. Every battle has opponent 7 and music 30, and the last is a skipped
 * bonus. CleanRecord writes the player statistics and continues that the bonus decision reads. The
 * table test calls SetUp again for each case, so every case starts from the same route.
 */
#include <gtest/gtest.h>

#include "battle/BattleSetup.h"
#include "scene/ArcadeRoute.h"
#include "scene/GameContext.h"

namespace {

RouteBattle RouteBattleWithMusic(int32_t kind) {
  RouteBattle b{};
  b.kind = kind;
  b.opponent = 7;
  b.music = 30;
  return b;
}

class ArcadeRouteTest : public testing::Test {
 protected:
  void SetUp() override {
    GameContext::Instance().Initialize();
    route.Reset();
    route.count = 9;
    route.character = 3;
    for (int i = 0; i < 9; ++i) route.battles[i] = RouteBattleWithMusic(kRouteBattleNormal);
    route.battles[8].kind = kRouteBattleBonus;
    route.battles[8].skip = 1;
    record.Reset();
  }
  void TearDown() override { GameContext::Instance().Initialize(); }

  // A clean record: no round lost, `finishSix` rounds won by finish kind 6.
  void CleanRecord(int32_t finishSix, int32_t technique, int32_t special) {
    record.setup.continues = 0;
    // Statistics 47 to 53 are the lost-round counts; the later tests set 47 and 50 to mark a lost
    // round.
    for (int i = 47; i <= 53; ++i) record.setup.statistics[i] = 0;
    record.setup.statistics[45] = finishSix;
    record.setup.statistics[30] = technique;
    record.setup.statistics[31] = 0;
    record.setup.statistics[35] = special;
  }

  ArcadeRoute route{};
  BattlePlayerRecord record{};
};

TEST_F(ArcadeRouteTest, CountRemainingCountsBattlesNotSkipped) {
  // Nine battles minus the skipped bonus leave 8.
  EXPECT_EQ(route.CountRemaining(), 8);
  route.current = 7;
  EXPECT_EQ(route.CountRemaining(), 1);
  route.battles[8].skip = 0;
  EXPECT_EQ(route.CountRemaining(), 2);
  route.done = 1;
  EXPECT_EQ(route.CountRemaining(), 0);
  route.done = 0;
  route.current = 9;
  EXPECT_EQ(route.CountRemaining(), 0);
  route.current = 0;
  route.battles[8].skip = 1;
  // Battles 9 to 12 are the zeroed, unskipped ones Reset left, so thirteen battles minus the
  // skipped bonus leave 12.
  route.count = 40;  // a damaged count stops at the thirteen battles the record holds
  EXPECT_EQ(route.CountRemaining(), 12);
}

TEST_F(ArcadeRouteTest, AdvanceSkipsClosedBattlesAndEndsTheRoute) {
  route.kind = kRouteTrial;
  route.current = 6;
  route.Advance(record, 0);
  EXPECT_EQ(route.current, 7);
  // No battle is left after the skipped bonus, so the route ends with current still on 7.
  route.Advance(record, 0);  // battle 8 is skipped
  EXPECT_EQ(route.current, 7);
  EXPECT_EQ(route.done, 1);
  route.done = 0;
  route.Advance(record, 1);  // stay
  EXPECT_EQ(route.current, 7);
  EXPECT_EQ(route.done, 0);

  // Damaged positions from another cabinet stay inside the battles.
  route.current = -5;
  route.Advance(record, 0);
  EXPECT_EQ(route.current, 0);
  // The largest int32 still ends the route and leaves no current battle.
  route.current = 0x7FFFFFFF;
  route.Advance(record, 0);
  EXPECT_EQ(route.done, 1);
  EXPECT_EQ(route.CurrentBattle(), nullptr);
}

TEST_F(ArcadeRouteTest, TheBonusBattleFollowsTheRecordAndTheCpuRounds) {
  struct Case {
    const char* name;
    int32_t cpuRounds;
    int32_t finishSix, technique, special;
    int32_t character;
    int32_t opponent, skip, flags, music;
  };
  // For example, "rival" (3 CPU rounds, 2 finish-six wins, technique 4) opens the bonus with
  // opponent 17, flags 1 and music 39. "Secret" also needs technique 5 and special 10, and gives
  // opponent 18, flags 3 and music 40. A closed bonus keeps music 30 from SetUp.
  const Case cases[] = {
      {"nothing earned", 3, 1, 9, 20, 3, 17, 1, 0, 30},
      {"rival", 3, 2, 4, 20, 3, 17, 0, 1, 39},
      {"secret", 3, 2, 5, 10, 3, 18, 0, 3, 40},
      {"secret missing the special count", 3, 2, 5, 9, 3, 17, 0, 1, 39},
      {"one round", 1, 1, 3, 5, 3, 18, 0, 3, 40},
      {"seven rounds, rival", 7, 4, 8, 20, 3, 17, 0, 1, 39},
      {"even rounds never qualify", 4, 9, 99, 99, 3, 17, 1, 0, 30},
      {"17 plays: secret goes to 18", 3, 2, 5, 10, 17, 18, 0, 3, 40},
      {"18 plays: rival 17 only", 3, 2, 5, 10, 18, 17, 0, 1, 39},
      {"17 plays without the secret: closed", 3, 2, 4, 10, 17, 17, 1, 0, 30},
  };
  for (const Case& c : cases) {
    // Rebuilds the route and record so no case sees the previous case's changes.
    SetUp();
    route.battles[8].opponent = 17;
    GameContext::Instance().cpuRounds = c.cpuRounds;
    route.character = c.character;
    CleanRecord(c.finishSix, c.technique, c.special);
    route.current = 6;
    route.InsertRival(record);
    EXPECT_EQ(route.battles[8].opponent, c.opponent) << c.name;
    EXPECT_EQ(route.battles[8].skip, c.skip) << c.name;
    EXPECT_EQ(route.flags, c.flags) << c.name;
    EXPECT_EQ(route.battles[8].music, c.music) << c.name;
  }
}

TEST_F(ArcadeRouteTest, TheDecisionFreezesFromTheEighthBattleUntilAContinue) {
  GameContext::Instance().cpuRounds = 3;
  CleanRecord(2, 0, 0);
  route.current = 6;
  route.Advance(record, 0);  // battle 7 won cleanly: the rival opens, battle 7 becomes current
  EXPECT_EQ(route.current, 7);
  EXPECT_EQ(route.battles[8].skip, 0);
  // Once battle 7 is current, a lost round no longer closes the opened bonus.
  record.setup.statistics[47] = 1;  // a lost round no longer matters
  route.InsertRival(record);
  EXPECT_EQ(route.battles[8].skip, 0);
  record.setup.continues = 1;  // a continue closes the bonus battle again
  route.InsertRival(record);
  EXPECT_EQ(route.battles[8].skip, 1);
  EXPECT_EQ(route.flags, 0);
}

TEST_F(ArcadeRouteTest, ALostRoundBeforeTheSeventhWinSkipsTheBonus) {
  GameContext::Instance().cpuRounds = 3;
  CleanRecord(2, 0, 0);
  // A lost round on the record before the seventh win keeps the bonus closed.
  record.setup.statistics[50] = 1;
  route.current = 6;
  route.Advance(record, 0);
  EXPECT_EQ(route.battles[8].skip, 1);
  // With the bonus skipped, winning the boss at index 7 ends the route.
  route.Advance(record, 0);  // the final boss won: done
  EXPECT_EQ(route.done, 1);
}

}  // namespace
