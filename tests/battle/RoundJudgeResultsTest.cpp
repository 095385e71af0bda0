#include <gtest/gtest.h>

#include <functional>

#include "BattleTestWorld.h"

// The judge's results worked by hand: time left and time sums, the bonuses, grades averaged over
// the rounds played, and the score word of each battle mode.

namespace {

// A 60-second, three-round battle at timer speed 1.0 whose rounds end after a chosen number of
// the judge's frames.
class JudgeResults : public ::testing::Test {
 protected:
  void Fight(const std::function<void(BattleSetupBuilder*)>& adjust = nullptr) {
    world.FillBuilder(&builder);
    builder.SetRounds(3);
    builder.SetRoundTime(FixedFromInt(60));
    builder.SetTimerSpeedIndex(1);
    builder.SetCarriedScore(0, 1000);
    builder.SetCarriedScore(1, 9);
    if (adjust) adjust(&builder);
    ASSERT_TRUE(world.StartBattle(&builder));
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    judge = world.battle.GetRoundJudge();
  }
  // Player 0 wins the round on the judge's frame `frames` of it: the fight began on the last
  // frame run, the judge counts from the next one and sees the KO on the frame after it is dealt.
  void WinRoundOnFrame(int32_t frames, const std::function<void()>& during = nullptr) {
    for (int32_t i = 0; i < frames - 1; ++i) world.RunFrame();
    if (during) during();
    world.Chara(1)->Knockout(0);
    world.RunFrame();
    ASSERT_EQ(world.battle.GetPhase(), kPhaseRoundEnd);
    if (!judge->IsMatchDecided()) {
      ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    }
  }

  BattleTestWorld world;
  BattleSetupBuilder builder;
  RoundJudge* judge = nullptr;
};

}  // namespace

// Round 1 ends on frame 610: 60 - 610 / 60 = 49.83 seconds, 50 whole seconds rounded up. Round 2
// on frame 1300: 38.33, 39. Time sum 89, time bonus 8900. Both rounds perfect (full recoverable
// vitality): vitality sum 200 (vital bonus 20000), perfects 2 (20000), a straight win of a
// three-round match (30000).
TEST_F(JudgeResults, TimeSumsAndBonusesOfATwoNilWin) {
  Fight();
  WinRoundOnFrame(610);
  EXPECT_EQ(judge->GetMatchRecord(0)->timeSum, 50);
  WinRoundOnFrame(1300);
  ASSERT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetMatchRecord(0)->timeSum, 89);
  EXPECT_EQ(judge->GetMatchRecord(1)->timeSum, 0);
  const RoundJudge::ResultBlock* block = judge->GetResultBlock(0);
  EXPECT_EQ(block->timeBonus, 8900);
  EXPECT_EQ(block->vitalBonus, 20000);
  EXPECT_EQ(block->perfectBonus, 20000);
  EXPECT_EQ(block->straightBonus, 30000);
  EXPECT_EQ(judge->GetResultBlock(1)->timeBonus, 0);
}

// Grades average the rounds played (round index + 1 of them): offence 60 in round 1 and 30 in
// round 2 average 45; the winner's 40 make 85, which reaches threshold 2 (80) but not 3 (86).
// Averaging over the three rounds of the match would give 30 + 40 (grade 1), over the first round
// alone 100 (grade 4). The loser (0 + 20) reaches no threshold.
TEST_F(JudgeResults, GradesAverageTheRoundsPlayed) {
  Fight();
  const int32_t offence[5] = {0, 50, 80, 86, 95};
  for (int g = 1; g <= 4; ++g) world.environment.thresholds[0][g] = offence[g];
  WinRoundOnFrame(100, [&] {
    for (int i = 0; i < 4; ++i) judge->AddScore(0, 1, 0, 0, 1);  // offence + 15
  });
  WinRoundOnFrame(100, [&] {
    for (int i = 0; i < 2; ++i) judge->AddScore(0, 1, 0, 0, 1);
  });
  ASSERT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetMatchRecord(0)->offence[0], 60);
  EXPECT_EQ(judge->GetMatchRecord(0)->offence[1], 30);
  EXPECT_EQ(judge->GetResultBlock(0)->offenceGrade, 2);
  EXPECT_EQ(judge->GetResultBlock(1)->offenceGrade, 0);
}

// A sum exactly on a threshold reaches it: the winner's average 45 plus 40 is 85, threshold 3;
// the loser's 0 plus 20 is 20, threshold 1.
TEST_F(JudgeResults, AverageAndHandicapExactlyOnAThresholdReachIt) {
  Fight();
  const int32_t offence[5] = {0, 20, 80, 85, 95};
  for (int g = 1; g <= 4; ++g) world.environment.thresholds[0][g] = offence[g];
  WinRoundOnFrame(100, [&] {
    for (int i = 0; i < 4; ++i) judge->AddScore(0, 1, 0, 0, 1);  // offence + 15
  });
  WinRoundOnFrame(100, [&] {
    for (int i = 0; i < 2; ++i) judge->AddScore(0, 1, 0, 0, 1);
  });
  ASSERT_TRUE(judge->IsMatchDecided());
  ASSERT_EQ(judge->GetMatchRecord(0)->offence[0] + judge->GetMatchRecord(0)->offence[1], 90);
  ASSERT_EQ(judge->GetMatchRecord(1)->offence[0] + judge->GetMatchRecord(1)->offence[1], 0);
  EXPECT_EQ(judge->GetResultBlock(0)->offenceGrade, 3);
  EXPECT_EQ(judge->GetResultBlock(1)->offenceGrade, 1);
}

// The score word of each battle mode for the 2-0 win above (bonuses 78900 on top of the carried
// 1000) against a computer with 9 carried: modes 0 and 1 keep both scores; mode 2 zeroes the
// computer's; modes 3 and 4 zero both.
TEST(JudgeScores, ScoreWordOfEachBattleMode) {
  const struct {
    int32_t mode;
    int32_t winner;
    int32_t loser;
  } cases[] = {{0, 79900, 9}, {1, 79900, 9}, {3, 0, 0}, {4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleMode(c.mode);
    builder.SetRounds(3);
    builder.SetRoundTime(FixedFromInt(60));
    builder.SetTimerSpeedIndex(1);
    builder.SetCarriedScore(0, 1000);
    builder.SetCarriedScore(1, 9);
    ASSERT_TRUE(world.StartBattle(&builder));
    for (int32_t frames : {610, 1300}) {
      ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
      for (int32_t i = 0; i < frames - 1; ++i) world.RunFrame();
      world.Chara(1)->Knockout(0);
      world.RunFrame();
    }
    ASSERT_TRUE(world.battle.GetRoundJudge()->IsMatchDecided());
    const BattleRecord& record = *world.battle.GetBattleRecord();
    EXPECT_EQ(record.players[0].setup.carriedScore, c.winner);
    EXPECT_EQ(record.players[1].setup.carriedScore, c.loser);
    EXPECT_EQ(record.mode2RemainingTime, 0);
  }
}

// Mode 2: the time limit is the mode-2 time (60 s), without rounding to whole seconds. Round 1
// on frame 610: 49.83 left, 49 whole seconds. Round 2 on frame 1300: 38.33, 38. Time sum 87: the
// winner's score is 1000 + 20000 + 8700 + 20000 + 30000; the computer's is 0. Once the match is
// decided the human winner gets 10 s more, and the record keeps the time left recomputed with
// them (70 - 21.67 = 48.33 s) and the match time: the 5 extra frames and the 1910 frames played.
TEST(JudgeScores, ScoreAndTimesOfBattleMode2) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  builder.SetBattleMode(2);
  builder.SetRounds(3);
  builder.SetMode2Time(FixedFromInt(60));
  builder.SetMode2Extra(FixedFromInt(5));
  builder.SetCarriedScore(0, 1000);
  builder.SetCarriedScore(1, 9);
  ASSERT_TRUE(world.StartBattle(&builder));
  RoundJudge* judge = world.battle.GetRoundJudge();
  for (int32_t frames : {610, 1300}) {
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    for (int32_t i = 0; i < frames - 1; ++i) world.RunFrame();
    world.Chara(1)->Knockout(0);
    world.RunFrame();
  }
  ASSERT_TRUE(judge->IsMatchDecided());
  EXPECT_EQ(judge->GetMatchRecord(0)->timeSum, 87);
  EXPECT_EQ(judge->GetResultBlock(0)->timeBonus, 8700);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  const BattleRecord& record = *world.battle.GetBattleRecord();
  EXPECT_EQ(record.players[0].setup.carriedScore, 1000 + 20000 + 8700 + 20000 + 30000);
  EXPECT_EQ(record.players[1].setup.carriedScore, 0);
  EXPECT_NEAR(record.mode2RemainingTime, FixedFromInt(70) - FixedFromInt(1300) / 60, 2);
  EXPECT_EQ(record.mode2Extra, FixedFromInt(5 + 1910));
}
