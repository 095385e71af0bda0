// The arcade router step by step: what each step requests, what it writes into the battle setup
// and the session, and when it hands over.
#include <gtest/gtest.h>

#include "arcade/credit/CreditManager.h"
#include "core/Random.h"
#include "core/TaskList.h"
#include "scene/flow/ArcadeFlow.h"
#include "tests/scene/flow/FlowTestWorld.h"

namespace {

// Built on FlowTest, whose manager, context and builder each step writes into and whose
// LastRequest shows the scene it asked for.
class ArcadeFlowTest : public FlowTest {
 protected:
  // Starts the router with a step, as the manager would once it is activated.
  void RunStep(int32_t step) {
    // The step travels as the factory record's param, as a manager request would pass it.
    flow = new ArcadeFlow(SceneFactoryRecord{manager, step});
    flow->Start();
  }
  void TearDown() override {
    if (flow != nullptr) {
      flow->Stop();
      flow->Release();
    }
    FlowTest::TearDown();
  }
  // The router hands over in the next frame: covered at once, the successor activated.
  void ExpectHandOver() {
    // A hand-over covers the screen at fade speed 1.0 in the next frame.
    EXPECT_EQ(manager->GetFadeState(), kFadeOut);
    EXPECT_FLOAT_EQ(manager->GetFadeSpeed(), 1.0f);
  }

  // A new manager and session for the next case of a table.
  void Fresh() {
    // Each table row gets a fresh manager and session, so no request or context value from the
    // previous row is seen.
    if (flow != nullptr) flow->Release();
    flow = nullptr;
    FlowTest::TearDown();
    FlowTest::SetUp();
  }

  ArcadeFlow* flow = nullptr;
};

TEST_F(ArcadeFlowTest, NewGameClearsTheSessionFillsTheSetupAndRequestsTheSelect) {
  context.gameMode = kGameModeArcade;
  context.localSide = 1;
  context.difficulty = 4;
  context.timeSpeed = 2;
  context.gameSpeed = 1;
  context.damageLevel = 3;
  context.continuePlay = 1;
  context.winLimit = 5;
  context.cpuRounds = 2;
  context.challengerSide = 0;
  context.lanIntrusionFlag = 1;
  context.armAfterLoading = 1;
  context.matchResult.judgeWord = 1;
  context.matchResult.matchWinner = 1;
  context.players[1].character = 7;
  context.players[1].playerKind = 2;
  // A fixed seed makes the builder's random seed below predictable.
  GlobalRandom().SetSeed(1);

  RunStep(kFlowNewGame);

  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeSelect, 0}));
  ExpectHandOver();
  EXPECT_EQ(flow->GetUpdateTask(), nullptr) << "local play does not wait for the LAN";
  // A new game clears the session: flowStep and the winner go to -1, the flags to 0.
  EXPECT_EQ(context.flowStep, -1);
  EXPECT_EQ(context.challengerSide, -1);
  EXPECT_EQ(context.lanIntrusionFlag, 0);
  EXPECT_EQ(context.armAfterLoading, 0);
  EXPECT_EQ(context.matchResult.judgeWord, 0);
  EXPECT_EQ(context.matchResult.matchWinner, -1);
  EXPECT_EQ(builder.GetBattleMode(), kGameModeArcade);
  EXPECT_EQ(builder.GetPlayerCount(), 2);
  EXPECT_EQ(builder.GetLanFlag(), 0);
  EXPECT_EQ(builder.GetDifficulty(), 4);
  Fixed roundTime = 0;
  builder.GetRoundTime(&roundTime);
  // The round time is in 16.16 fixed point: 99 s is 99 x 65536 = 6488064.
  EXPECT_EQ(roundTime, 99 * 65536);
  EXPECT_EQ(builder.GetTimerSpeedIndex(), 2);
  EXPECT_EQ(builder.GetGameSpeedIndex(), 1);
  EXPECT_EQ(builder.GetCommonWord(), 3);
  EXPECT_EQ(builder.GetContinueOffer(), 1);
  EXPECT_EQ(builder.GetWinLimit(), 5);
  EXPECT_EQ(builder.GetRounds(), 2);
  // The local side is the human on its own pad; local play keeps the records.
  EXPECT_EQ(context.players[1].playerKind, 0);
  EXPECT_EQ(context.players[1].padIndex, 1);
  EXPECT_EQ(context.players[1].character, 7);
  EXPECT_EQ(builder.GetPlayerKind(1), 0);
  EXPECT_EQ(builder.GetPadIndex(1), 1);
  // One draw of the program's generator from seed 1: 1 x 1664525 + 1013904223.
  EXPECT_EQ(builder.GetRandomSeed(), static_cast<int32_t>((1664525u + 1013904223u) & 0x7FFFFFFFu));
}

TEST_F(ArcadeFlowTest, NewGameInLanPlayResetsBothRecordsAndWaitsForTheSearch) {
  context.lanPlay = 1;
  context.gameMode = kGameModeArcade;
  context.players[0].character = 3;
  context.players[1].character = 9;

  RunStep(kFlowNewGame);

  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeSelect, 0}));
  // LAN play resets both records' characters to -1, unlike local play, which keeps character 7
  // above.
  EXPECT_EQ(context.players[0].character, -1);
  EXPECT_EQ(context.players[1].character, -1);
  // The start only requests; the hand-over waits for the update task.
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle) << "the wait task hands over, not the start";
  ASSERT_NE(flow->GetUpdateTask(), nullptr);
  ASSERT_NE(flow->GetRenderTask(), nullptr);
  TaskHandle update = flow->GetUpdateTask();
  EXPECT_STREQ(manager->GetTaskGroup(0)->GetTaskName(&update), "ARCADE FLOW");
  // Without a match in the session there is no search to wait for: the next frame hands over.
  manager->GetTaskGroup(0)->Run();
  ExpectHandOver();
}

TEST_F(ArcadeFlowTest, ModeOneInLanPlayDoesNotWait) {
  context.lanPlay = 1;
  context.gameMode = kGameModeArcadeNoChallenger;
  RunStep(kFlowNewGame);
  // The mode without challenger creates no wait task even in LAN play and hands over at once.
  EXPECT_EQ(flow->GetUpdateTask(), nullptr);
  ExpectHandOver();
}

TEST_F(ArcadeFlowTest, ContinueTakesTheResultAndSetsUpTheSameRouteBattleAgain) {
  context.gameMode = kGameModeArcade;
  context.continuePlay = 1;
  context.cpuRounds = 3;
  builder.SetContinueOffer(0);
  // Route battles are {kind, opponent}; index 1, {1, 6}, is the current one, so the builder's
  // opponent becomes 6.
  SetRoute(context.players[0], {{1, 4}, {1, 6}}, 1);
  context.players[0].character = 2;

  RunStep(kFlowContinue);

  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeSelect, 0}));
  ExpectHandOver();
  EXPECT_EQ(context.flowStep, kFlowContinue);
  EXPECT_EQ(builder.GetContinueOffer(), 1);
  EXPECT_EQ(builder.GetRounds(), 3);
  EXPECT_EQ(builder.GetCharacterId(1), 6) << "the opponent of the current route battle";
  EXPECT_EQ(builder.GetPlayerKind(1), 2);
}

TEST_F(ArcadeFlowTest, ChallengerInLocalPlayMakesAVersusBattleOfBothHumans) {
  context.gameMode = kGameModeArcade;
  context.versusRounds = 5;
  context.cpuRounds = 3;
  context.localSide = 0;
  context.challengerSide = 1;
  context.players[0].character = 4;
  context.players[1].character = 11;
  // Side 1 starts as a CPU kind on pad 0; the challenger step must make it a human on pad 1.
  builder.SetPlayerKind(1, 2);
  builder.SetPadIndex(1, 0);

  RunStep(kFlowChallenger);

  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeSelect, 0}));
  ExpectHandOver();
  EXPECT_EQ(context.flowStep, kFlowChallenger);
  EXPECT_EQ(builder.GetRounds(), 5);
  EXPECT_EQ(builder.GetCharacterId(1), 11);
  EXPECT_EQ(builder.GetPlayerKind(1), 0);
  EXPECT_EQ(builder.GetPadIndex(1), 1);
  EXPECT_EQ(context.players[1].playerKind, 0);
  EXPECT_EQ(context.players[1].padIndex, 1);
  EXPECT_EQ(context.challengerSide, 1);
}

// After a decided match, by the local record's arcade result and its current route battle.
TEST_F(ArcadeFlowTest, DecidedMatchLeadsWhereTheRouteSays) {
  struct Case {
    const char* what;
    int32_t arcadeResult;
    int32_t kind;
    int32_t opponent;
    SceneRequest expected;
    // flowReset marks the rows that end at the title, where challengerSide returns to -1.
    bool flowReset;
  } cases[] = {
      {"route goes on", 0, 1, 5, {kSceneArcadeLoading, 0}, false},
      {"final boss beaten", 1, 3, 16, {kSceneEnding, 12}, false},
      {"bonus battle against 17", 1, 4, 17, {kSceneEndRoll, 0}, false},
      {"bonus battle against 18", 1, 4, 18, {kSceneEndRoll, 1}, false},
      {"last battle of kind 3 against another", 1, 3, 5, kNoRequest, false},
      {"cleared on an ordinary battle", 1, 1, 5, {kSceneTitle, 0}, true},
      {"win limit reached", 2, 1, 5, {kSceneThanksPage, 6}, false},
      {"unknown result", 7, 1, 5, {kSceneTitle, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    context.players[0].character = 12;
    context.players[0].winCount = 6;
    // The route's current battle is index 1, carrying each row's kind and opponent.
    SetRoute(context.players[0], {{1, 2}, {c.kind, c.opponent}}, 1);
    context.players[0].arcadeResult = c.arcadeResult;
    context.challengerSide = 0;
    RunStep(kFlowDecided);
    // For the beaten final boss the ending is requested with param 12, the character set above.
    EXPECT_EQ(LastRequest(), c.expected);
    ExpectHandOver();
    EXPECT_EQ(context.challengerSide, c.flowReset ? -1 : 0);
  }
}

TEST_F(ArcadeFlowTest, ModeOneBecomesModeZeroAtTheFourthRouteBattle) {
  for (int32_t current = 1; current <= 4; ++current) {
    SCOPED_TRACE(current);
    Fresh();
    context.gameMode = kGameModeArcadeNoChallenger;
    SetRoute(context.players[0], {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}, current);
    RunStep(kFlowDecided);
    // Indexes start at 0, so current 3 is the fourth route battle, where the mode turns and arming
    // is set.
    const bool turned = current >= 3;
    EXPECT_EQ(context.gameMode, turned ? kGameModeArcade : kGameModeArcadeNoChallenger);
    EXPECT_EQ(context.armAfterLoading, turned ? 1 : 0);
    EXPECT_EQ(builder.GetBattleMode(), context.gameMode);
    EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeLoading, 0}));
  }
}

TEST_F(ArcadeFlowTest, TheBonusBattleOffersNoContinue) {
  context.continuePlay = 1;
  SetRoute(context.players[0], {{1, 1}, {4, 17}}, 0);
  RunStep(kFlowDecided);
  // Current battle 0 is the ordinary kind-1 battle; moving to index 1, the kind-4 battle against
  // 17, removes the offer.
  EXPECT_EQ(builder.GetContinueOffer(), 1) << "an ordinary battle offers it";
  Fresh();
  context.continuePlay = 1;

  SetRoute(context.players[0], {{1, 1}, {4, 17}}, 1);
  RunStep(kFlowDecided);
  EXPECT_EQ(builder.GetContinueOffer(), 0);
  EXPECT_EQ(builder.GetCharacterId(1), 17);
}

TEST_F(ArcadeFlowTest, GameOverGoesToTheRankingTheLogoOrTheTitle) {
  context.scorePlace = 2;
  context.challengerSide = 1;
  RunStep(kFlowGameOver);
  // A score place sends the game to the local ranking event; the challenger is cleared as well.
  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneLocalRankingEvent, 4}));
  ExpectHandOver();
  EXPECT_EQ(context.challengerSide, -1);
  Fresh();

  context.scorePlace = -1;
  // With the credits reset and no score place, the logo is requested instead.
  CreditManager::Instance().Reset();
  RunStep(kFlowGameOver);
  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneLogoMorbek, 0})) << "no credit left";
}

TEST_F(ArcadeFlowTest, OtherStepsEndTheGameAtTheTitle) {
  const struct {
    int32_t step;
    SceneRequest expected;
  } cases[] = {{kFlowNoContinueRules, {kSceneTitle, 1}}, {6, {kSceneTitle, 0}}, {-1, {kSceneTitle, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    Fresh();
    context.challengerSide = 1;
    context.flowStep = 3;
    RunStep(c.step);
    EXPECT_EQ(LastRequest(), c.expected);
    // Every one of these steps resets flowStep and challengerSide to -1.
    EXPECT_EQ(context.flowStep, -1);
    EXPECT_EQ(context.challengerSide, -1);
  }
}

}  // namespace
