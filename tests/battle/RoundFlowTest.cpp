#include <gtest/gtest.h>

#include "BattleTestWorld.h"

TEST(RoundFlow, SmokeMatch) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  world.Chara(1)->Knockout(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetPhase() == kPhaseFight && world.battle.GetRoundJudge()->GetRoundIndex() == 1; }));
  world.Chara(1)->Knockout(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeKind0Won);
  for (int p : world.phases) printf("%d ", p);
  printf("\n");
}
