/*
 * Checks the trial flow's routing through the fixture's Route helper. Step 0 starts a new trial
 * and sends the player to the trial select. Step 1 follows each battle and either prepares the
 * next route battle, shows the result after the last win, or ends at the title. Steps 2 to 4 close
 * the game. Each case checks the session values carried between battles and the builder's battle
 * setup, and confirms that the requested scene became current.
 */
#include <gtest/gtest.h>

#include "scene/SceneId.h"
#include "scene/flow/TrialFlow.h"
#include "tests/scene/flow/FlowFixture.h"

namespace {

// The full trial clock in fixed point; a new or closed trial resets trialTime to it, and a new
// trial's setup starts mode2Time from it.
constexpr Fixed kFull = 180 * kFixedOne;

class TrialFlowTest : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    context.gameMode = kGameModeTrial;
  }
};

TEST_F(TrialFlowTest, ANewTrialSetsUpOneRoundAtDifficultyFiveOnTheFullClock) {
  // Both local sides are tried: the local side is human on its own pad and the other side is the
  // computer on the other pad.
  for (int32_t local : {0, 1}) {
    context.localSide = local;
    // Non-default values are written first so that the reset done by step 0 is visible.
    context.trialTime = 12 * kFixedOne;
    context.trialCarry = 9;
    context.matchResult.judgeWord = 1;
    context.players[local].character = 3;
    EXPECT_EQ(Route(kSceneTrialFlow, 0), (Requested{kSceneTrialSelect, 0})) << local;

    EXPECT_EQ(context.trialStep, -1);
    EXPECT_EQ(context.trialTime, kFull);
    EXPECT_EQ(context.trialCarry, 0);
    EXPECT_EQ(context.matchResult.judgeWord, 0);
    EXPECT_EQ(context.players[local].character, -1);  // chosen anew in the select
    EXPECT_EQ(context.players[local].padIndex, local);
    const BattleSetup& s = builder().GetSetup();
    EXPECT_EQ(s.battleMode, kGameModeTrial);
    EXPECT_EQ(s.playerCount, 2);
    EXPECT_EQ(s.lanFlag, 0);
    EXPECT_EQ(s.difficulty, 5);
    EXPECT_EQ(s.roundTime, 99 * kFixedOne);
    EXPECT_EQ(s.timerSpeedIndex, 1);
    EXPECT_EQ(s.gameSpeedIndex, 2);
    EXPECT_EQ(s.commonWord, 1);  // damage level
    EXPECT_EQ(s.continueOffer, 0);
    EXPECT_EQ(s.winLimit, 0);
    EXPECT_EQ(s.rounds, 1);
    EXPECT_EQ(s.mode2Time, kFull);
    EXPECT_EQ(s.mode2Extra, 0);
    EXPECT_EQ(s.players[local].playerKind, 0);
    EXPECT_EQ(s.players[local].padIndex, local);
    EXPECT_EQ(s.players[1 - local].playerKind, kPlayerKindComputer);
    EXPECT_EQ(s.players[1 - local].padIndex, 1 - local);
    EXPECT_EQ(s.players[0].entranceKind, 0);
    EXPECT_EQ(s.players[1].entranceKind, 0);
    EXPECT_EQ(s.players[local].computerStrength, -1);
    EXPECT_EQ(s.players[local].statisticCondition[0], -1);
    EXPECT_EQ(CurrentId(), kSceneTrialSelect);  // handed over in the next frame
  }
}

// A win at route index 4 advances the route to 5; the record's remaining clock (95.5 in fixed
// point), extra word, both gauges and the score become the session's trial values and go into the
// next battle's setup.
TEST_F(TrialFlowTest, AWonBattleCarriesTheClockTheCarryWordAndTheGaugesIntoTheNextBattle) {
  for (int32_t local : {0, 1}) {
    context.localSide = local;
    PlayerOnRoute(kRouteTrial, 12, 4);
    BattleRecord& result = DecidedMatch(local);
    result.mode2RemainingTime = 95 * kFixedOne + kFixedOne / 2;
    result.mode2Extra = 77;
    result.players[local].setup.superGauge = 300 * kFixedOne;
    result.players[local].setup.revengeGauge = 120 * kFixedOne;
    result.players[local].setup.carriedScore = 4500;

    EXPECT_EQ(Route(kSceneTrialFlow, 1), (Requested{kSceneTrialLoading, 0})) << local;
    EXPECT_EQ(context.trialStep, 1);
    EXPECT_EQ(context.trialTime, 95 * kFixedOne + kFixedOne / 2);
    EXPECT_EQ(context.trialCarry, 77);
    EXPECT_EQ(context.trialGaugeA, 300 * kFixedOne);
    EXPECT_EQ(context.trialGaugeB, 120 * kFixedOne);
    const PlayerSetup& r = context.players[local];
    EXPECT_EQ(r.route.current, 5);
    EXPECT_EQ(r.score, 4500);
    const BattleSetup& s = builder().GetSetup();
    EXPECT_EQ(s.mode2Time, 95 * kFixedOne + kFixedOne / 2);
    EXPECT_EQ(s.mode2Extra, 77);
    EXPECT_EQ(s.players[local].superGauge, 300 * kFixedOne);
    EXPECT_EQ(s.players[local].revengeGauge, 120 * kFixedOne);
    EXPECT_EQ(s.players[local].carriedScore, 4500);
    EXPECT_EQ(s.players[0].entranceKind, 0);
    EXPECT_EQ(s.players[1].entranceKind, 0);
    // The sixth opponent of the route, at its CPU level, on its stage.
    EXPECT_EQ(s.players[1 - local].characterId, 5);
    EXPECT_EQ(s.players[1 - local].computerStrength, 5);
    EXPECT_EQ(s.players[1 - local].playerKind, kPlayerKindComputer);
    EXPECT_EQ(s.stageId, 5);
    EXPECT_EQ(s.battleNumber, 5);
    EXPECT_EQ(CurrentId(), kSceneTrialLoading);
  }
}

// Index 11 of a 12-battle route is the last battle, so the win goes to the trial result with the
// player's character, 6, as its parameter.
TEST_F(TrialFlowTest, TheTwelfthWinLeadsToTheTrialResultWithThePlayersCharacter) {
  PlayerOnRoute(kRouteTrial, 12, 11);
  DecidedMatch(0);
  EXPECT_EQ(Route(kSceneTrialFlow, 1), (Requested{kSceneTrialResult, 6}));
  EXPECT_EQ(context.players[0].arcadeResult, kArcadeResultRouteCleared);
  EXPECT_EQ(context.players[0].character, 6);  // the game is not reset before the result
}

// routeBuilt 1 keeps the route at index 12, past its last battle, so no battle is left: the game
// ends at the title, the clock is reset and routeGame is cleared.
TEST_F(TrialFlowTest, ARouteWithoutABattleLeftEndsTheGameAtTheTitle) {
  PlayerSetup& r = PlayerOnRoute(kRouteTrial, 12, 4);
  r.routeBuilt = 1;  // the route does not advance
  r.route.current = 12;
  DecidedMatch(0).mode2RemainingTime = 30 * kFixedOne;
  EXPECT_EQ(Route(kSceneTrialFlow, 1), (Requested{kSceneTitle, 0}));
  EXPECT_EQ(context.trialTime, kFull);
  EXPECT_EQ(context.players[0].routeGame, 0);
}

// Step 2 asks for the local ranking, step 3 for the title with parameter 1, and steps 4 and -1 for
// the title with 0; each resets the step, the clock, gauge A and both characters.
TEST_F(TrialFlowTest, TheClosingStepsRequestTheirSceneAndResetTheTrial) {
  const struct {
    int32_t step;
    Requested next;
  } cases[] = {{2, {kSceneLocalRankingEvent, 4}},
               {3, {kSceneTitle, 1}},
               {4, {kSceneTitle, 0}},
               {-1, {kSceneTitle, 0}}};
  for (const auto& c : cases) {
    context.trialTime = 10 * kFixedOne;
    context.trialGaugeA = 5;
    context.players[0].character = 4;
    context.players[1].character = 2;
    EXPECT_EQ(Route(kSceneTrialFlow, c.step), c.next) << c.step;
    EXPECT_EQ(context.trialStep, -1);
    EXPECT_EQ(context.trialTime, kFull);
    EXPECT_EQ(context.trialGaugeA, 0);
    EXPECT_EQ(context.players[0].character, -1);
    EXPECT_EQ(context.players[1].character, -1);
    EXPECT_EQ(CurrentId(), c.next.id);
  }
}

}  // namespace
