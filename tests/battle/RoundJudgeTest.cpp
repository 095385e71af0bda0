/*
 * Tests of the round judge, each run through a BattleTestWorld and checked against numbers worked
 * by hand: the score kinds and their clamp, bonuses given once per round, the statistic update
 * modes, finish kinds and round flags, the round timer, the draw game, the result blocks,
 * battle-point class changes and the record that WriteResults fills. Most tests use JudgeFixture,
 * whose Fight starts a battle and runs frames until the first fight begins; rounds are then ended
 * by knocking a character out and running frames. Tests that vary the setup per case build a fresh
 * world and builder for each case, so no judge state is shared between cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "BattleTestWorld.h"
#include "battle/BattlePointTables.h"

namespace {

// A battle in its first fight, the setup adjusted by the caller.
class JudgeFixture : public ::testing::Test {
 protected:
  // Fills the builder with the world's defaults before the caller's adjustment, so an adjustment
  // only has to name what differs. The judge is fetched only once the fight has begun, so it stays
  // null until Fight has been called.
  void Fight(const std::function<void(BattleSetupBuilder*)>& adjust = nullptr) {
    world.FillBuilder(&builder);
    if (adjust) adjust(&builder);
    ASSERT_TRUE(world.StartBattle(&builder));
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    judge = world.battle.GetRoundJudge();
  }
  // Knocks a player out and runs until the next fight or the end of the match.
  void WinRound(int32_t winner, uint32_t flags = 0) {
    // The round index is taken before the KO so that the wait below cannot be satisfied by the
    // fight of the round that is just ending.
    const int32_t round = judge->GetRoundIndex();
    world.Chara(1 - winner)->Knockout(flags);
    ASSERT_TRUE(world.RunUntil([&] {
      // Stops at the next round's fight or at a decided match, so the wait does not time out after
      // the last round, when no further fight comes.
      return (world.battle.IsFighting() && judge->GetRoundIndex() != round) || judge->IsMatchDecided();
    }));
  }
  // Returns a reference to the judge's own record, which changes as scores are added; callers that
  // need a before value copy it, as the score test does.
  const RoundJudge::MatchRecord& Record(int32_t player) { return *judge->GetMatchRecord(player); }

  BattleTestWorld world;
  BattleSetupBuilder builder;
  RoundJudge* judge = nullptr;
};

}  // namespace

// Each row gives a score kind and its two arguments, then the gain expected in player 0's round-0
// offence, defence and technique. For example kind 0 with 0x10 and 100 adds 100 offence, while
// kind 0 with 0x18 and 100 adds only 5; kind 10 with 4 adds 9 technique, with 9 adds 16, and with
// -3 adds nothing.
TEST_F(JudgeFixture, AddScoreRulesAndClamp) {
  Fight();
  const struct {
    int32_t kind, a, b;
    int32_t offence, defence, technique;
  } cases[] = {
      {0, 0x18, 100, 5, 0, 0},   {0, 0x10, 100, 100, 0, 0}, {0, 0x40, 0, 30, 0, 0},
      {0, 0x20, 0, 20, 0, 0},    {0, 0x12, 100, 10, 0, 0},  {0, 0, 100, 5, 0, 0},
      {1, 0, 0, 15, 0, 0},       {2, 7, 0, 0, 7, 0},        {3, 0, 0, 0, 5, 0},
      {4, 0, 0, 0, 3, 0},        {5, 9, 0, 0, 4, 0},        {6, 9, 0, 0, 18, 0},
      {7, 0, 0, 0, 0, 10},       {8, 0, 0, 0, 0, 5},        {9, 0, 0, 0, 0, 10},
      {10, 4, 0, 0, 0, 9},       {10, 9, 0, 0, 0, 16},      {10, -3, 0, 0, 0, 0},
      {2, -50, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A copy, so that each row is checked as a difference from the words left by the reset of the
    // row before it.
    const RoundJudge::MatchRecord before = Record(0);
    judge->AddScore(0, c.kind, c.a, c.b, 0);
    // The kind and first argument are streamed so that a failure names its row.
    EXPECT_EQ(Record(0).offence[0] - before.offence[0], c.offence) << c.kind << " " << c.a;
    EXPECT_EQ(Record(0).defence[0] - before.defence[0], c.defence) << c.kind << " " << c.a;
    EXPECT_EQ(Record(0).technique[0] - before.technique[0], c.technique) << c.kind << " " << c.a;
    // Reset the words through the clamp so each case starts near zero.
    judge->AddScore(0, 2, -1000, 0, 1);
    judge->AddScore(0, 0, 0x10, -1000, 1);
    judge->AddScore(0, 10, 1, 0, 1);
  }
  // Ten kind-0 adds of 30 each would make 300; the record stops at 100, which is the upper end of
  // the clamp.
  for (int i = 0; i < 10; ++i) judge->AddScore(1, 0, 0x40, 0, 0);
  EXPECT_EQ(Record(1).offence[0], 100);
  // Player index 5 is outside both players; no expectation follows, so the call only has to return
  // without touching either record.
  judge->AddScore(5, 1, 0, 0, 1);  // a bad player is ignored
}

TEST_F(JudgeFixture, BonusesCountOncePerRoundForTheFirstAttack) {
  Fight();
  // Player 0 may start with a counter from the setup, so its gain is measured from score0; player
  // 1 is expected to start at zero.
  const int32_t score0 = judge->GetPlayerCounter(0);
  judge->AwardBonus(0, 0);
  judge->AwardBonus(1, 0);
  judge->AwardBonus(0, 0);  // once per player
  EXPECT_EQ(judge->GetPlayerCounter(0), score0 + 2000);
  EXPECT_EQ(judge->GetPlayerCounter(1), 2000);
  world.RunFrame();
  judge->AwardBonus(1, 0);  // the next frame: no more
  EXPECT_EQ(judge->GetPlayerCounter(1), 2000);
  judge->AwardBonus(1, 1);
  judge->AwardBonus(1, 4);
  // 2000 from bonus 0, then 1000 from bonus 1 and 500 from bonus 4, each given once.
  EXPECT_EQ(judge->GetPlayerCounter(1), 3500);
  EXPECT_EQ(judge->GetStatistic(0, kStatBonus0), 1);
  EXPECT_EQ(judge->GetStatistic(1, kStatBonus1), 1);
  EXPECT_EQ(judge->GetStatistic(1, kStatBonus4), 1);
  EXPECT_EQ(Record(1).technique[0], 10 + 5);  // score kinds 7 and 8
  EXPECT_EQ(Record(1).defence[0], 5);         // score kind 3 of bonus 4
  EXPECT_EQ(LogEntries("bonus"), (std::vector<std::string>{"bonus 0 0 2000", "bonus 1 0 2000",
                                                           "bonus 1 3 1000", "bonus 1 2 500"}));
  // The three bonuses given to player 1 leave two narration entries for that player.
  EXPECT_EQ(LogEntries("narration 1").size(), 2u);
}

// The mode argument selects the update: 1 stores the value, 2 keeps the larger, 3 keeps the
// smaller and 0 leaves the word as it is.
TEST_F(JudgeFixture, StatisticsModesAndBounds) {
  Fight();
  judge->UpdateStatistic(0, 20, 5, 2, 0);
  judge->UpdateStatistic(0, 20, 3, 2, 0);  // mode 2 keeps the larger
  EXPECT_EQ(judge->GetStatistic(0, 20), 5);
  judge->UpdateStatistic(0, 20, 3, 3, 0);  // mode 3 keeps the smaller
  EXPECT_EQ(judge->GetStatistic(0, 20), 3);
  judge->UpdateStatistic(0, 20, 9, 1, 0);
  EXPECT_EQ(judge->GetStatistic(0, 20), 9);
  judge->UpdateStatistic(0, 20, 1, 0, 0);  // mode 0 does nothing
  EXPECT_EQ(judge->GetStatistic(0, 20), 9);
  // Statistic index 56 and index -1 are both expected to leave nothing behind: statistic 56 still
  // reads 0 afterwards.
  judge->AddStatistic(0, 56, 1, 1);
  judge->UpdateStatistic(0, -1, 1, 1, 1);
  EXPECT_EQ(judge->GetStatistic(0, 56), 0);
  // Only players 0 and 1 have a statistics block; index 2 gives null.
  EXPECT_EQ(judge->GetStatistics(2), nullptr);
  EXPECT_NE(judge->GetStatistics(1), nullptr);
}

TEST_F(JudgeFixture, ScoresAreCountedOnlyWhileFightingUnlessForced) {
  Fight();
  // One frame after the KO the battle is in the round end, outside the fight.
  world.Chara(1)->Knockout(0);
  world.RunFrame();
  ASSERT_EQ(world.battle.GetPhase(), kPhaseRoundEnd);
  const int32_t score = judge->GetPlayerCounter(0);
  judge->AddPlayerCounter(0, 100, 0);
  judge->AddStatistic(0, 3, 1, 0);
  judge->AwardBonus(0, 1);
  EXPECT_EQ(judge->GetPlayerCounter(0), score);
  EXPECT_EQ(judge->GetStatistic(0, 3), 0);
  // With 1 as its last argument the counter is added even outside the fight; the same call with 0
  // just above was dropped.
  judge->AddPlayerCounter(0, 100, 1);
  EXPECT_EQ(judge->GetPlayerCounter(0), score + 100);
}

// Each row gives the winner's character, the loser's finish flags, whether the round is perfect,
// and the expected finish kind, low three round flags and finish statistic (-1 for none). Flag
// 0x20 gives a super finish with round flag 0x1; with character 17 as winner 0x2 is added as well
// (0x3), and for 0x40 0x4 is added (0x5). A perfect round with 0x20 becomes kind Perfect but still
// counts the super-finish statistic.
TEST(RoundJudge, FinishKindsAndRoundFlagsFollowTheLosersFinishFlags) {
  const struct {
    int32_t winnerCharacter;
    uint32_t flags;
    bool perfect;
    int32_t kind;
    uint32_t roundFlags;
    int32_t statistic;
  } cases[] = {
      {3, 0, false, kFinishKo, 0, -1},
      {3, 0x100, false, kFinishSpecial, 0, kStatFinishOther},
      {3, 0x20, false, kFinishSuper, 0x1, kStatFinishSuper},
      {3, 0x40, false, kFinishRevenge, 0x1, kStatFinishRevenge},
      {3, 0x10, false, kFinishKo, 0, kStatFinishThrow},
      {3, 0x80, false, kFinishKo, 0, kStatFinish80},
      {3, 4, false, kFinishKo, 0, kStatFinishFlags4},
      {3, 0x20, true, kFinishPerfect, 0x1, kStatFinishSuper},
      {17, 0x20, false, kFinishSuper, 0x3, kStatFinishSuper},
      {17, 0x40, false, kFinishRevenge, 0x5, kStatFinishRevenge},
  };
  for (const auto& c : cases) {
    // A fresh world per row, so statistics and match records from one row never reach the next.
    BattleTestWorld local;
    BattleSetupBuilder b;
    local.FillBuilder(&b);
    b.SetCharacterId(0, c.winnerCharacter);
    ASSERT_TRUE(local.StartBattle(&b));
    ASSERT_TRUE(local.RunUntil([&] { return local.battle.IsFighting(); }));
    RoundJudge* j = local.battle.GetRoundJudge();
    // Lowering gauge 1 by one unit is what the table relies on to deny the perfect; the perfect
    // rows leave it as set up.
    if (!c.perfect) local.Chara(0)->gauges[1] -= kFixedOne;
    local.Chara(1)->Knockout(c.flags);
    local.RunFrame();
    EXPECT_EQ(j->GetFinishKind(), c.kind) << c.flags;
    EXPECT_EQ(j->GetRoundWinner(), 0);
    EXPECT_EQ(j->GetRoundLoser(), 1);
    EXPECT_EQ(j->GetRoundFlags() & 0x7, c.roundFlags) << c.flags;
    if (c.statistic >= 0) {
      EXPECT_EQ(j->GetStatistic(0, c.statistic), 1) << c.flags;
    }
    EXPECT_EQ(j->GetStatistic(0, kStatRoundsWon), 1);
    // The per-kind statistics are laid out from their base at kind - 1, for the winner's won
    // rounds and the loser's lost rounds alike.
    EXPECT_EQ(j->GetStatistic(0, kStatRoundsWonByKind + c.kind - 1), 1);
    EXPECT_EQ(j->GetStatistic(1, kStatRoundsLostByKind + c.kind - 1), 1);
    EXPECT_EQ(j->GetMatchRecord(0)->finishKinds[0], c.kind);
    EXPECT_EQ(j->GetMatchRecord(0)->perfects, c.perfect ? 1 : 0);
    EXPECT_EQ(local.battle.GetPhase(), kPhaseRoundEnd);
  }
}

// The round kind reads 0 in the first round, 1 in the second, -2 in the final round at 1-1, and -3
// once a draw game has decided the match.
TEST_F(JudgeFixture, ThreeRoundsFinalRoundAndDrawGame) {
  Fight();
  EXPECT_EQ(judge->GetRoundKind(), 0);
  WinRound(0);
  EXPECT_EQ(judge->GetRoundIndex(), 1);
  EXPECT_EQ(judge->GetRoundKind(), 1);
  EXPECT_EQ(judge->IsFinalRound(), 0);
  WinRound(1);
  // 1-1: the last round is the final round.
  EXPECT_EQ(judge->IsFinalRound(), 1);
  EXPECT_EQ(judge->GetRoundKind(), -2);
  EXPECT_FALSE(judge->IsMatchDecided());
  // A double KO gives both players their second win: a drawn game, decided without a winner.
  world.Chara(0)->Knockout(0);
  world.Chara(1)->Knockout(0);
  world.RunFrame();
  EXPECT_EQ(judge->GetFinishKind(), kFinishDoubleKo);
  EXPECT_EQ(judge->GetRoundWinner(), -1);
  EXPECT_EQ(Record(0).wins, 2);
  EXPECT_EQ(Record(1).wins, 2);
  EXPECT_EQ(judge->IsDrawGame(), 1);
  EXPECT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetMatchWinner(), -1);
  EXPECT_EQ(judge->GetRoundKind(), -3);
  // Both players reach two wins, so both count as winners.
  EXPECT_EQ(judge->GetWinnerCount(), 2);
  EXPECT_EQ(judge->GetNonWinner(1), 1);
}

// A 2-second round in which player 0 has lost 10 of gauge 1 goes to player 1 on time over. In
// round 2 no gauge is changed, the ratios tie and both players get a win: player 0 ends with 1 and
// player 1 with 2, which makes player 1 the match winner.
TEST_F(JudgeFixture, TimeOverGoesToTheHigherRatioAndATieToBoth) {
  Fight([](BattleSetupBuilder* b) { b->SetRoundTime(FixedFromInt(2)); });
  world.Chara(0)->gauges[1] -= FixedFromInt(10);
  // The limit of 200 frames leaves room for the 2-second round at the default timer speed.
  ASSERT_TRUE(world.RunUntil([&] { return judge->GetFinishKind() != kFinishNone; }, 200));
  EXPECT_EQ(judge->GetFinishKind(), kFinishTimeOver);
  EXPECT_EQ(judge->GetRoundWinner(), 1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting() && judge->GetRoundIndex() == 1; }));
  ASSERT_TRUE(world.RunUntil([&] { return judge->GetFinishKind() != kFinishNone; }, 200));
  EXPECT_EQ(judge->GetRoundWinner(), -1);
  EXPECT_EQ(Record(0).wins, 1);
  EXPECT_EQ(Record(1).wins, 2);
  EXPECT_EQ(judge->GetMatchWinner(), 1);
}

// Each row runs a number of frames just below or on a whole-second boundary and expects the time
// left rounded up to whole seconds. The boundary pins the frames per second of each speed index:
// at index 1 the display drops from 99 to 98 on frame 60, at index 3 on frame 30, and at index 0
// on frame 69.
TEST(RoundJudge, RoundTimerRunsBySpeedIndexAndRoundsUpToWholeSeconds) {
  const struct {
    int32_t speedIndex;
    int32_t frames;
    Fixed left;
  } cases[] = {{1, 59, FixedFromInt(99)}, {1, 60, FixedFromInt(98)}, {3, 30, FixedFromInt(98)},
               {3, 29, FixedFromInt(99)}, {0, 69, FixedFromInt(98)}, {0, 68, FixedFromInt(99)}};
  for (const auto& c : cases) {
    BattleTestWorld local;
    BattleSetupBuilder b;
    local.FillBuilder(&b);
    b.SetTimerSpeedIndex(c.speedIndex);
    ASSERT_TRUE(local.StartBattle(&b));
    ASSERT_TRUE(local.RunUntil([&] { return local.battle.IsFighting(); }));
    Fixed roundTime = 0;
    RoundJudge* j = local.battle.GetRoundJudge();
    // The judge runs from the frame after the fight starts.
    for (int i = 0; i < c.frames; ++i) local.RunFrame();
    // The round time is read only to be shown in the failure message.
    j->GetRoundTime(&roundTime);
    Fixed left;
    j->GetTimeLeft(&left);
    EXPECT_EQ(left, c.left) << c.speedIndex << " " << c.frames << " round time " << roundTime;
    // The HUD's timer must show the same rounded value as the judge.
    EXPECT_EQ(local.hud.cockpit.timer, left);
  }
}

// Player 0 wins 2-0 as a card holder with 1000 carried. Offence grade 1 needs 10 and grades 2-4
// need 200, so the expected offence grade is 1; the defence thresholds keep the world's defaults
// and give grade 4.
TEST_F(JudgeFixture, ResultBlocksOfATwoNilWin) {
  Fight([](BattleSetupBuilder* b) {
    b->SetCarriedScore(0, 1000);
    b->SetCardFlag(0, 1);
  });
  world.environment.thresholds[0][1] = 10;   // offence: 10, 200, 200, 200
  for (int g = 2; g <= 4; ++g) world.environment.thresholds[0][g] = 200;
  // FixedDiv by FixedFromInt(4) of three maxima leaves 75% of the maximum, so round 1 ends with
  // 75% of gauge 1 and round 2 with 50%.
  world.Chara(0)->gauges[1] = FixedDiv(world.Chara(0)->maxima[1] * 3, FixedFromInt(4));  // 75%
  WinRound(0);
  world.Chara(0)->gauges[1] = world.Chara(0)->maxima[1] / 2;  // 50%
  WinRound(0);
  ASSERT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetMatchWinner(), 0);
  const RoundJudge::ResultBlock* block = judge->GetResultBlock(0);
  // 75 + 50 = 125 vitality percent at 100 points each makes 12500. Neither round is perfect, so
  // the perfect bonus stays 0.
  EXPECT_EQ(block->vitalBonus, (75 + 50) * 100);
  EXPECT_EQ(block->straightBonus, 30000);
  EXPECT_EQ(block->perfectBonus, 0);
  EXPECT_GT(block->timeBonus, 0);
  EXPECT_EQ(block->offenceGrade, 1);
  EXPECT_EQ(block->defenceGrade, 4);
  EXPECT_EQ(block->resultBonus, 10);  // a card holder's win in arcade mode
  EXPECT_EQ(judge->GetResultBlock(1)->straightBonus, 0);
  EXPECT_EQ(judge->GetResultBlock(1)->resultBonus, 0);
  EXPECT_EQ(judge->GetStatistic(0, kStatMatchesWon), 1);
}

// Battle points of a human versus between card holders.
TEST(BattlePoints, WinnerAndLoserChanges) {
  // Spot values of the point and class tables; the rows below are worked from them.
  EXPECT_EQ(BattlePointBase(0, 32), 250);
  EXPECT_EQ(BattlePointBase(13, 1), 25);
  EXPECT_EQ(BattlePointBase(13, 31), 250);
  EXPECT_EQ(BattlePointBase(22, 33), 5);
  EXPECT_EQ(BattlePointBase(32, 32), 150);
  EXPECT_EQ(BattlePointBase(28, 25), 100);
  EXPECT_EQ(BattlePointLossFactor(21), 75);
  EXPECT_EQ(BattleClassUp(31).nextClass, 32);
  EXPECT_EQ(BattleClassDown(5).nextClass, -1);
  EXPECT_EQ(BattleClassDown(32).threshold, 49999);

  // Each row gives both classes, battle points and card flags, the value put into sideCount[1]
  // before the battle, and the points and classes expected afterwards. The comment above each row
  // traces how its numbers come out.
  const struct {
    int32_t classes[2];
    int32_t points[2];
    int32_t cards[2];
    int32_t count1;
    int32_t after[2];
    int32_t classAfter[2];
  } cases[] = {
      // Winner class 10 against class 3: t = 150 + 10 - 2, G = 120: +189. The class-3 loser still
      // gains 258 x 120 x 10 / 10000 = 30 and crosses its class-up threshold of 3000.
      {{10, 3}, {5000, 4800}, {1, 1}, 0, {5189, 4830}, {10, 4}},
      // A class-6 loser against a player without card keeps its points.
      {{10, 6}, {5000, 5500}, {0, 1}, 0, {5000, 5500}, {10, 6}},
      // A class-10 loser against a card holder: t = 200 + 10 - 2 = 208,
      // L = -((180 - 120) x 50 x 208 / 10000) = -62, change = -62 x (20 - 4) x 5 / 100 = -49;
      // the winner gets 208 x 120 / 100 = 249.
      {{12, 10}, {9000, 9250}, {1, 1}, 4, {9249, 9201}, {12, 10}},
      // A difference above 1000 counts as 1000 (t = 200): -30 takes the loser down to its
      // class-down threshold and one class down.
      {{12, 10}, {9000, 7770}, {1, 1}, 10, {9240, 7740}, {12, 8}},
      // Points that land exactly on a threshold cross it. Two class-10 players with 9748 each:
      // t = 200 + 10 - 0 = 210; the winner gets 210 x 120 / 100 = 252 and reaches the class-up
      // threshold 10000 exactly; the loser's L = -(60 x 50 x 210 / 10000) = -63 and
      // -63 x 10 x 5 / 100 = -31.
      {{10, 10}, {9748, 9748}, {1, 1}, 10, {10000, 9717}, {11, 10}},
      // As the case above but from 7780: the loser's -30 ends on its class-down threshold 7750.
      {{12, 10}, {9000, 7780}, {1, 1}, 10, {9240, 7750}, {12, 8}},
  };
  // A fresh world per row, because sideCount and the setup differ from row to row.
  for (const auto& c : cases) {
    BattleTestWorld world;
    world.environment.sideCount[1] = c.count1;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    for (int p = 0; p < 2; ++p) {
      builder.SetPlayerKind(p, 0);
      builder.SetPlayerClass(p, c.classes[p]);
      builder.SetBattlePoints(p, c.points[p]);
      builder.SetCardFlag(p, c.cards[p]);
    }
    ASSERT_TRUE(world.StartBattle(&builder));
    RoundJudge* judge = nullptr;
    // Two KOs of player 1 give player 0 the match 2-0.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
      judge = world.battle.GetRoundJudge();
      world.Chara(1)->Knockout(0);
      world.RunFrame();
    }
    ASSERT_EQ(judge->GetMatchWinner(), 0);
    for (int p = 0; p < 2; ++p) {
      const RoundJudge::ResultBlock* block = judge->GetResultBlock(p);
      // A player without a card is not checked; the no-card row only checks the card holder's
      // side.
      if (c.cards[p] == 0) continue;
      EXPECT_EQ(block->pointsBefore, c.points[p]);
      EXPECT_EQ(block->pointsAfter, c.after[p]) << "player " << p << " class " << c.classes[p];
      EXPECT_EQ(block->classAfter, c.classAfter[p]) << "player " << p;
      // In each of these rows the winner's result bonus is 250 and the loser's is 100.
      EXPECT_EQ(block->resultBonus, p == 0 ? 250 : 100);
    }
  }
}

// Classes 40 and -1 lie outside the tables: the 2-0 win leaves both players at 1000 points.
TEST(BattlePoints, ClassesOutsideTheTablesChangeNothing) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  for (int p = 0; p < 2; ++p) {
    builder.SetPlayerKind(p, 0);
    builder.SetCardFlag(p, 1);
    builder.SetBattlePoints(p, 1000);
  }
  builder.SetPlayerClass(0, 40);
  builder.SetPlayerClass(1, -1);
  ASSERT_TRUE(world.StartBattle(&builder));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    world.Chara(1)->Knockout(0);
    world.RunFrame();
  }
  RoundJudge* judge = world.battle.GetRoundJudge();
  ASSERT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetResultBlock(0)->pointsAfter, 1000);
  EXPECT_EQ(judge->GetResultBlock(1)->pointsAfter, 1000);
}

// A 2-0 win by player 0 against the default opponent, with scores, streaks and word 112 set
// beforehand, checked in the written record and in the environment's snapshot.
TEST_F(JudgeFixture, WriteResultsFillsTheRecordAndTheSnapshot) {
  Fight([](BattleSetupBuilder* b) {
    b->SetCarriedScore(0, 500);
    b->SetCarriedScore(1, 700);
    b->SetWinStreak(0, 3);
    b->SetWinStreak(1, 4);
    b->SetWord112(0, 42);
  });
  WinRound(0);
  WinRound(0);
  ASSERT_TRUE(judge->IsMatchDecided());
  const BattleRecord& record = *world.battle.GetBattleRecord();
  const RoundJudge::ResultBlock* block = judge->GetResultBlock(0);
  // The winner's carried score is its match score plus the vital, time, perfect and straight
  // bonuses; the loser's is its match score alone.
  const int32_t bonuses = block->vitalBonus + block->timeBonus + block->perfectBonus + block->straightBonus;
  EXPECT_EQ(record.players[0].setup.carriedScore, Record(0).score + bonuses);
  EXPECT_EQ(record.players[1].setup.carriedScore, Record(1).score);
  EXPECT_EQ(record.players[0].setup.winStreak, 3);  // not a human versus: no +1
  EXPECT_EQ(record.players[1].setup.winStreak, 0);  // a non-winner's streak is cleared
  EXPECT_EQ(world.environment.snapshot.players[1].setup.winStreak, 4);  // after the snapshot
  EXPECT_EQ(record.players[0].setup.word112, 42);
  // Both rounds are won with the default gauges untouched, so the first won round records a
  // perfect finish, and entry 7 holds the count of 2.
  EXPECT_EQ(record.players[0].wonRounds[0], kFinishPerfect);
  EXPECT_EQ(record.players[0].wonRounds[7], 2);
  EXPECT_EQ(record.players[1].wonRounds[7], 0);
  EXPECT_EQ(record.players[1].setup.vitality, 0);
  EXPECT_EQ(record.players[0].setup.vitality, world.Chara(0)->gauges[0]);
  EXPECT_EQ(record.matchWinner, 0);
  EXPECT_EQ(record.judgeWord, 1);  // result state 1 of the round end
  // The environment has taken two snapshots by the end of the match.
  EXPECT_EQ(world.environment.snapshots, 2);
  // The snapshot of player 0 must equal its record byte for byte.
  EXPECT_EQ(std::memcmp(&world.environment.snapshot.players[0], &record.players[0], sizeof(BattlePlayerRecord)), 0);
}

// Each row gives a battle mode and whether the winner's and the loser's carried scores and the
// mode-2 remaining time are expected to be nonzero after the match.
TEST(WriteResults, ScoresByBattleMode) {
  const struct {
    int32_t mode;
    int32_t kind1;
    bool winnerScored;
    bool loserScored;
    bool mode2Time;
  } cases[] = {
      {0, 2, true, true, false},
      {2, 2, true, false, true},
      {3, 2, false, false, false},
      {4, 2, false, false, false},
  };
  for (const auto& c : cases) {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleMode(c.mode);
    builder.SetMode2Time(FixedFromInt(60));
    builder.SetMode2Extra(FixedFromInt(5));
    builder.SetCarriedScore(1, 9);
    ASSERT_TRUE(world.StartBattle(&builder));
    RoundJudge* judge = nullptr;
    // Player 1 is knocked out in every fight until the match is decided, however many rounds the
    // mode needs.
    while (true) {
      ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
      judge = world.battle.GetRoundJudge();
      world.Chara(1)->Knockout(0);
      world.RunFrame();
      if (judge->IsMatchDecided()) break;
    }
    const BattleRecord& record = *world.battle.GetBattleRecord();
    EXPECT_EQ(record.players[0].setup.carriedScore != 0, c.winnerScored) << c.mode;
    EXPECT_EQ(record.players[1].setup.carriedScore != 0, c.loserScored) << c.mode;
    EXPECT_EQ(record.mode2RemainingTime != 0, c.mode2Time) << c.mode;
    if (c.mode == 2) {
      // In mode 2 the extra time written grows past the 5 seconds set up.
      EXPECT_GT(record.mode2Extra, FixedFromInt(5));
    }
  }
}

TEST_F(JudgeFixture, ContinueReplacesTheScore) {
  Fight([](BattleSetupBuilder* b) { b->SetCarriedScore(0, 12340); });
  // Counted for player 0; index 7 names neither player and leaves the count at 1.
  judge->CountContinue(0);
  judge->CountContinue(7);
  BattleRecord record;
  // Called directly during the first fight, into a record on the stack, without a match result.
  judge->WriteResults(&record);
  EXPECT_EQ(record.players[0].setup.carriedScore, 12341);
  EXPECT_EQ(record.players[0].setup.continues, 1);
}

// Words from outside at the ends of their range: sums wrap or saturate, nothing overflows.
TEST(RoundJudge, ExtremeSetupWordsDoNotOverflow) {
  // Battle modes 0 and 2, each with every setup word at the end of its range.
  for (int32_t mode : {0, 2}) {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleMode(mode);
    builder.SetRoundTime(INT32_MAX);
    builder.SetMode2Time(INT32_MAX);
    builder.SetMode2Extra(INT32_MAX);
    for (int p = 0; p < 2; ++p) {
      builder.SetPlayerKind(p, 0);
      builder.SetCarriedScore(p, INT32_MAX);
      builder.SetWinStreak(p, INT32_MAX);
      builder.SetCardFlag(p, 1);
      builder.SetPlayerClass(p, 20);
      builder.SetStatistic(p, kStatRoundsWon, INT32_MAX);
    }
    builder.SetBattlePoints(0, INT32_MAX);
    // Battle points at both ends of the int32 range, so both the winner's gain and the loser's
    // loss start at a limit.
    builder.SetBattlePoints(1, INT32_MIN);
    ASSERT_TRUE(world.StartBattle(&builder));
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
      RoundJudge* judge = world.battle.GetRoundJudge();
      // Each round adds extreme score, score-kind and counter values before the KO; the offence
      // word is expected to end at the clamp of 100.
      judge->AddScore(0, 0, 0x10, INT32_MAX, 0);
      judge->AddScore(0, 6, INT32_MIN, 0, 0);
      judge->AddPlayerCounter(0, INT32_MAX, 0);
      world.Chara(1)->Knockout(0);
      world.RunFrame();
    }
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
    EXPECT_EQ(world.battle.GetBattleRecord()->matchWinner, 0);
    EXPECT_EQ(world.battle.GetRoundJudge()->GetMatchRecord(0)->offence[0], 100);
  }
}
