/*
 * Checks the versus flow's routing. Step 0 builds a two-human battle from the operator's options.
 * Step 1, after the battle, shows the game over on a cleared match result. The later steps leave
 * for the attract loop or for the title, depending on the step and on credit.
 */
#include <gtest/gtest.h>

#include "scene/SceneId.h"
#include "scene/flow/VersusFlow.h"
#include "tests/scene/flow/FlowFixture.h"

namespace {

using VersusFlowTest = FlowFixture;

// Options get distinct values so each copy can be traced: rounds come from versusRounds (5, not
// cpuRounds' 1), commonWord from damageLevel, and continuePlay and winLimit are ignored.
TEST_F(VersusFlowTest, ANewVersusGameSetsUpTwoHumansOnTheOperatorsOptions) {
  for (int32_t local : {0, 1}) {
    context.localSide = local;
    context.difficulty = 6;
    context.roundTime = 60 * kFixedOne;
    context.timeSpeed = 3;
    context.gameSpeed = 1;
    context.damageLevel = 2;
    context.versusRounds = 5;
    context.cpuRounds = 1;
    context.continuePlay = 1;
    context.winLimit = 10;
    context.matchResult.judgeWord = 1;
    context.players[0].character = 4;
    EXPECT_EQ(Route(kSceneVersusFlow, 0), (Requested{kSceneVersusSelect, 0})) << local;
    EXPECT_EQ(context.flowStep, 0);
    EXPECT_EQ(context.gameMode, kGameModeVersus);
    EXPECT_EQ(context.matchResult.judgeWord, 0);
    EXPECT_EQ(context.players[0].character, -1);
    const BattleSetup& s = builder().GetSetup();
    EXPECT_EQ(s.battleMode, kGameModeVersus);
    EXPECT_EQ(s.playerCount, 2);
    EXPECT_EQ(s.difficulty, 6);
    EXPECT_EQ(s.roundTime, 60 * kFixedOne);
    EXPECT_EQ(s.timerSpeedIndex, 3);
    EXPECT_EQ(s.gameSpeedIndex, 1);
    EXPECT_EQ(s.commonWord, 2);
    EXPECT_EQ(s.rounds, 5);
    EXPECT_EQ(s.continueOffer, 0);  // never a continue
    EXPECT_EQ(s.winLimit, 0);       // never the win limit
    EXPECT_EQ(s.flagWord, 1);       // the last battle of the game
    // Both sides are human on the pad of their own index, with entrance kind 1 where the trial
    // uses 0.
    for (int32_t side : {0, 1}) {
      EXPECT_EQ(s.players[side].playerKind, 0) << side;
      EXPECT_EQ(s.players[side].padIndex, side) << side;
      EXPECT_EQ(s.players[side].entranceKind, 1) << side;
      EXPECT_EQ(context.players[side].padIndex, side);
    }
    EXPECT_EQ(CurrentId(), kSceneVersusSelect);
  }
}

// judgeWord 0 and matchWinner -1 show that the decided match was cleared before the game over was
// requested.
TEST_F(VersusFlowTest, TheEndOfTheBattleShowsTheGameOverOverAFreshResult) {
  DecidedMatch(1);
  EXPECT_EQ(Route(kSceneVersusFlow, 1), (Requested{kSceneGameOver, 2}));
  EXPECT_EQ(context.flowStep, 1);
  EXPECT_EQ(context.matchResult.judgeWord, 0);
  EXPECT_EQ(context.matchResult.matchWinner, -1);
}

// Step 2 depends on credit: with none it goes to the attract logo, with a credit to the title with
// parameter 1; step 3 also gives title 1, and step 6 gives title 0 and clears side 1's character.
TEST_F(VersusFlowTest, TheClosingStepsGoToTheAttractLoopOrTheTitle) {
  TakeCredits();
  EXPECT_EQ(Route(kSceneVersusFlow, 2), (Requested{kSceneLogoMorbek, 0}));
  GiveCredit();
  EXPECT_EQ(Route(kSceneVersusFlow, 2), (Requested{kSceneTitle, 1}));
  EXPECT_EQ(Route(kSceneVersusFlow, 3), (Requested{kSceneTitle, 1}));
  context.players[1].character = 3;
  EXPECT_EQ(Route(kSceneVersusFlow, 6), (Requested{kSceneTitle, 0}));
  EXPECT_EQ(context.players[1].character, -1);
  EXPECT_EQ(CurrentId(), kSceneTitle);
}

}  // namespace
