/*
 * Checks the battle environment the game installs into the battle system. SetUp installs the
 * arcade sides, then the game environment, and keeps the pointer the battle system hands out.
 * TearDown removes them in the reverse order. The tests drive a side's entry and continue states
 * through that pointer, and read session values from the process-wide GameContext, putting back
 * every field they change so later tests start from the same values. They also read grade
 * thresholds from the context's table. The last test removes the environment itself and checks
 * that the battle system falls back to its standalone environment.
 */
#include <gtest/gtest.h>

#include "battle/BattleEnvironment.h"
#include "battle/BattleSystem.h"
#include "framework/GameBattleEnvironment.h"
#include "scene/GameContext.h"

// Installed before the game environment and released after it in every test.
void InstallArcadeSides();
void ReleaseArcadeSides();

namespace {

class GameBattleEnvironmentTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallArcadeSides();
    InstallGameBattleEnvironment();
    env = BattleSystem::Instance().GetEnvironment();
  }
  void TearDown() override {
    RemoveGameBattleEnvironment();
    ReleaseArcadeSides();
  }
  BattleEnvironment* env = nullptr;
};

TEST_F(GameBattleEnvironmentTest, TheBattleOffersTheContinueOnTheArcadesSide) {
  // A pointer other than the standalone one shows the installation took effect.
  ASSERT_NE(env, BattleEnvironment::Standalone());
  env->ContinuePlay(0);
  EXPECT_EQ(env->GetEntryState(0), kEntryPlaying);
  env->OfferContinue(0);
  EXPECT_EQ(env->GetEntryState(0), kEntryContinueOffered);
  EXPECT_EQ(env->GetContinueState(0), kContinueCounting);
  env->SetSideOpen(0, 1);
  // A refused offer: the side moves on to the end of its continue, then to its game over.
  EXPECT_EQ(env->SetEntryState(0, kEntryContinueEnded), 1);
  EXPECT_EQ(env->GetEntryState(0), kEntryContinueEnded);
  EXPECT_EQ(env->SetEntryState(0, kEntryGameOver), 1);
  // Setting the state a side already has reports 0, where a real change reports 1.
  EXPECT_EQ(env->SetEntryState(0, kEntryGameOver), 0) << "no change";
  EXPECT_EQ(env->GetEntryState(1), -1) << "the other side never played: closed";
}

TEST_F(GameBattleEnvironmentTest, TheSessionsSideModeAndResultAreTheGameContexts) {
  GameContext& context = GameContext::Instance();
  // The context outlives each test, so these three fields are saved and restored at the end to
  // keep later tests unaffected.
  const int32_t keptSide = context.localSide, keptMode = context.gameMode, keptLan = context.lanPlay;
  context.localSide = 1;
  context.gameMode = 4;
  context.lanPlay = 0;
  EXPECT_EQ(env->GetLocalSide(), 1);
  EXPECT_EQ(env->GetGameMode(), 4);
  EXPECT_EQ(env->IsLanSession(), 0);
  BattleRecord record{};
  record.matchWinner = 1;
  env->StoreMatchResult(record);
  EXPECT_EQ(context.matchResult.matchWinner, 1);
  context.localSide = keptSide;
  context.gameMode = keptMode;
  context.lanPlay = keptLan;
}

// The factory table grades every kind against {0, 36, 49, 70, 78}; a row the network service
// replaced is the one the judge reads from then on.
TEST_F(GameBattleEnvironmentTest, TheJudgesGradeThresholdsAreTheSessionsTable) {
  GameContext& context = GameContext::Instance();
  const RatingThresholds kept = context.ratingThresholds;
  // Resets the table to its factory rows, so the cases do not depend on what an earlier test or
  // run left in it.
  InitRatingThresholds(context.ratingThresholds);
  const struct {
    int32_t kind, grade, threshold;
  } kCases[] = {{0, 1, 36}, {0, 4, 78}, {1, 2, 49}, {2, 3, 70}, {2, 0, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(env->GetRatingThreshold(c.kind, c.grade), c.threshold) << c.kind << " " << c.grade;
  }
  const int32_t replaced[5] = {0, 10, 20, 30, 40};
  // Only row 2 is overwritten, so kind 2 now reads 30 at grade 3 while kind 0 keeps 70.
  for (int32_t g = 0; g < 5; ++g) context.ratingThresholds.rows[2][g] = replaced[g];
  EXPECT_EQ(env->GetRatingThreshold(2, 3), 30);
  EXPECT_EQ(env->GetRatingThreshold(0, 3), 70) << "the other rows stay";
  EXPECT_EQ(env->GetRatingThreshold(3, 1), 0) << "no fourth kind";
  EXPECT_EQ(env->GetRatingThreshold(0, 5), 0) << "no sixth grade";
  context.ratingThresholds = kept;
}

TEST_F(GameBattleEnvironmentTest, RemovedTheBattleIsStandaloneAgain) {
  // TearDown will call the removal a second time after this one.
  RemoveGameBattleEnvironment();
  BattleEnvironment* standalone = BattleSystem::Instance().GetEnvironment();
  EXPECT_EQ(standalone, BattleEnvironment::Standalone());
  // The standalone environment reports a declined continue for side 0.
  EXPECT_EQ(standalone->GetContinueState(0), kContinueDeclined);
}

}  // namespace
