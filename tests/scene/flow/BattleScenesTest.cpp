// The battle scenes' ends: the flow step each outcome requests, what the arcade battle writes
// into the session, the computer-challenger screen before a rival or bonus battle, and a battle
// that cannot load ending on the error screen.
#include <gtest/gtest.h>

#include "battle/BattleSystem.h"
#include "core/TaskList.h"
#include "platform/system/DebugOutput.h"
#include "arcade/ArcadeErrorTable.h"
#include "scene/flow/ArcadeBattle.h"
#include "scene/flow/BattleScene.h"
#include "scene/flow/ChallengerLink.h"
#include "scene/flow/FlowModes.h"
#include "scene/SceneFailure.h"
#include "tests/scene/flow/FlowTestWorld.h"

namespace {

// What the fake challenger pieces were asked to do.
struct ChallengerCalls {
  // loaded starts at -1 so a test can tell that no screen variant was ever loaded. ready starts at
  // 1 so IsReady is held back by the screen only when a test clears it.
  int32_t loaded = -1;
  int32_t shown = 0;
  int32_t armed = 0;
  int32_t released = 0;
  int32_t ready = 1;
  int32_t running = 0;
};
// Global because the ChallengerOperations lambdas capture nothing; SetUp resets it before each
// test.
ChallengerCalls gCalls;

// Each lambda only records into gCalls. showComScreen also sets running to 1, so the screen counts
// as playing until a test clears gCalls.running; that is how the rival test holds back the fade.
ChallengerOperations FakeOperations() {
  ChallengerOperations operations;
  operations.armDetect = [] { ++gCalls.armed; };
  operations.loadComScreen = [](int32_t variant) { gCalls.loaded = variant; };
  operations.isComScreenReady = [] { return gCalls.ready; };
  operations.showComScreen = [](TaskList*, TaskList*) {
    ++gCalls.shown;
    gCalls.running = 1;
  };
  operations.isComScreenRunning = [] { return gCalls.running; };
  operations.releaseComScreen = [] { ++gCalls.released; };
  return operations;
}

// Receives the code passed to the scene failure sink; kOk means nothing was reported.
Result gBattleSceneFailure = kOk;

class BattleScenesTest : public FlowTest {
 protected:
  // The base SetUp runs first because it creates the manager and points the session at the
  // builder. The recorded calls, the challenger link, the failure sink and the battle system are
  // then reset, and the opponent defaults to the computer.
  void SetUp() override {
    FlowTest::SetUp();
    gCalls = ChallengerCalls{};
    gBattleSceneFailure = kOk;
    ChallengerLink::Install(FakeOperations());
    SetSceneFailureSink([](Result code) { gBattleSceneFailure = code; });
    BattleSystem::Instance().ResetState(true);
    PlayAgainstComputer(true);
  }
  // The scene made by Make is stopped and released while the challenger link and failure sink are
  // still installed, so anything it calls on the way out still reaches them.
  void TearDown() override {
    if (scene != nullptr) {
      scene->Stop();
      scene->Release();
      scene = nullptr;
    }
    BattleSystem::Instance().ResetState(true);
    SetSceneFailureSink(nullptr);
    ChallengerLink::Clear();
    FlowTest::TearDown();
  }

  // The active battle: side 0 human, side 1 the computer or a second human.
  static void PlayAgainstComputer(bool computer) {
    BattleSetup setup;
    setup.Reset();
    setup.playerCount = 2;
    setup.players[0].playerKind = 0;
    setup.players[1].playerKind = computer ? 2 : 0;
    BattleSystem::Instance().UseSetupDirectly(setup);
  }
  // The battle's record: valid, with a winner.
  static void SetBattleRecord(int32_t winner) {
    BattleRecord* record = BattleSystem::Instance().GetBattleRecord();
    record->judgeWord = 1;
    record->matchWinner = winner;
  }

  // Builds the scene for a road with the factory record {manager, 0} and keeps it in scene, so
  // TearDown stops and releases it even when an expectation fails.
  template <typename SceneType>
  SceneType* Make(int32_t road) {
    SceneType* made = new SceneType(SceneFactoryRecord{manager, 0}, road);
    scene = made;
    return made;
  }

  Scene* scene = nullptr;
};

// Each case starts with the LAN intrusion flag at 1. Only kOutcomeKind0Won and kOutcomeContinued
// clear it. An outcome with no name (9) requests arcade step 0, as kOutcomeMode4Over does. Every
// outcome starts a fade out at 1/60 per frame.
TEST_F(BattleScenesTest, ArcadeOutcomesRequestTheFlowSteps) {
  const struct {
    int32_t outcome;
    int32_t step;
    int32_t lanIntrusionAfter;
  } cases[] = {{kOutcomeKind0Won, 3, 0}, {kOutcomeGameOver, 4, 1}, {kOutcomeContinued, 1, 0},
               {kOutcomeMatchOver, 5, 1}, {kOutcomeMode4Over, 0, 1}, {9, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    // TearDown then SetUp gives every case a fresh session, manager and battle system; gtest runs
    // the final TearDown.
    TearDown();
    SetUp();
    context.lanIntrusionFlag = 1;
    SetBattleRecord(0);
    ArcadeBattle* battle = Make<ArcadeBattle>(kRoadArcade);
    battle->TakeOutcome(c.outcome);
    EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeFlow, c.step}));
    EXPECT_EQ(context.lanIntrusionFlag, c.lanIntrusionAfter);
    // judgeWord was set to 1 only in the battle system's record, so seeing it in
    // context.matchResult shows that the record was copied over.
    EXPECT_EQ(context.matchResult.judgeWord, 1) << "the battle's record became the match result";
    EXPECT_EQ(manager->GetFadeState(), kFadeOut);
    EXPECT_FLOAT_EQ(manager->GetFadeSpeed(), 1.0f / 60.0f);
  }
}

// Winner 1 moves the local side from 0 to 1, and winner 0 keeps it at 0. Winner -1 leaves it at 0.
// In LAN play the local side stays 0 even though side 1 won.
TEST_F(BattleScenesTest, AWonArcadeBattleMovesTheLocalSideToTheWinnerInLocalPlayOnly) {
  const struct {
    int32_t lanPlay;
    int32_t winner;
    int32_t localSide;
  } cases[] = {{0, 1, 1}, {0, 0, 0}, {0, -1, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lan " << c.lanPlay << " winner " << c.winner);
    TearDown();
    SetUp();
    context.lanPlay = c.lanPlay;
    context.localSide = 0;
    context.players[0].routeBuilt = 1;
    SetBattleRecord(c.winner);
    Make<ArcadeBattle>(kRoadArcade)->TakeOutcome(kOutcomeKind0Won);
    EXPECT_EQ(context.localSide, c.localSide);
    // The battle had a computer player: the route advances in the flow's update.
    EXPECT_EQ(context.players[0].routeBuilt, 0);
  }
}

// NextComIntrusion reads side 0's route at the battle after current. A rival battle gives the
// rival screen. A bonus battle gives the secret screen only when the route flags are nonzero (1 or
// 3 here), and none at 0. A battle between two humans gives none. With LAN play and the intrusion
// flag set, the current battle is read instead.
TEST_F(BattleScenesTest, TheChallengerScreenOfTheNextRouteBattle) {
  const struct {
    const char* what;
    int32_t nextKind;
    int32_t routeFlags;
    bool humanVersus;
    int32_t lanPlay;
    int32_t lanIntrusion;
    int32_t expected;
  } cases[] = {
      {"rival next", kRouteBattleRival, 0, false, 0, 0, kComScreenRival},
      {"bonus next with an opponent inserted", kRouteBattleBonus, 1, false, 0, 0, kComScreenSecret},
      {"bonus next against 18", kRouteBattleBonus, 3, false, 0, 0, kComScreenSecret},
      {"bonus closed", kRouteBattleBonus, 0, false, 0, 0, kComScreenNone},
      {"ordinary battle next", kRouteBattleNormal, 0, false, 0, 0, kComScreenNone},
      {"human versus battle", kRouteBattleRival, 0, true, 0, 0, kComScreenNone},
      {"LAN battle: the challenger flag", kRouteBattleNormal, 0, true, 1, 1, kComScreenRival},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // Overrides the computer opponent that SetUp chose, for the human-versus cases.
    PlayAgainstComputer(!c.humanVersus);
    context.lanPlay = c.lanPlay;
    context.lanIntrusionFlag = c.lanIntrusion;
    // Battle 1 is being fought; battle 2 comes next. With the LAN challenger flag the current
    // battle counts, which is a rival battle here.
    SetRoute(context.players[0], {{1, 1}, {kRouteBattleRival, 2}, {c.nextKind, 17}}, 1);
    context.players[0].route.flags = c.routeFlags;
    EXPECT_EQ(ArcadeBattle::NextComIntrusion(), c.expected);
  }
  // The last battle of the route has nothing after it.
  context.lanPlay = 0;
  context.lanIntrusionFlag = 0;
  SetRoute(context.players[0], {{1, 1}, {kRouteBattleRival, 2}}, 1);
  EXPECT_EQ(ArcadeBattle::NextComIntrusion(), kComScreenNone);
}

// PrepareComScreen loads the variant NextComIntrusion picks, here rival because battle 1 follows
// current 0. IsReady follows isComScreenReady. On a win the flow request is still made at once,
// but the screen is shown and the fade waits. Task group 0 polls isComScreenRunning and fades only
// once it reports 0. Unload then releases the screen once.
TEST_F(BattleScenesTest, TheRivalScreenPlaysAfterTheWonBattleBeforeTheFade) {
  SetRoute(context.players[0], {{1, 1}, {kRouteBattleRival, 2}}, 0);
  ArcadeBattle* battle = Make<ArcadeBattle>(kRoadArcade);
  gCalls.ready = 0;
  battle->PrepareComScreen();
  EXPECT_EQ(gCalls.loaded, kComScreenRival);
  EXPECT_EQ(battle->IsReady(), 0) << "the screen is still loading";
  gCalls.ready = 1;
  EXPECT_EQ(battle->IsReady(), 1);

  battle->Start();
  SetBattleRecord(0);
  battle->TakeOutcome(kOutcomeKind0Won);
  EXPECT_EQ(LastRequest(), (SceneRequest{kSceneArcadeFlow, 3}));
  EXPECT_EQ(gCalls.shown, 1);
  EXPECT_NE(manager->GetFadeState(), kFadeOut) << "no fade while the screen plays";
  // One frame while the screen still reports running must not start the fade.
  manager->GetTaskGroup(0)->Run();
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  gCalls.running = 0;
  manager->GetTaskGroup(0)->Run();
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  battle->Unload();
  EXPECT_EQ(gCalls.released, 1);
}

// When no screen is due, loaded keeps its -1. The win starts the fade at once, and Unload releases
// nothing because nothing was loaded.
TEST_F(BattleScenesTest, WithoutAScreenDueNothingIsLoadedOrShown) {
  SetRoute(context.players[0], {{1, 1}, {1, 2}}, 0);
  ArcadeBattle* battle = Make<ArcadeBattle>(kRoadArcade);
  battle->PrepareComScreen();
  EXPECT_EQ(gCalls.loaded, -1);
  battle->TakeOutcome(kOutcomeKind0Won);
  EXPECT_EQ(gCalls.shown, 0);
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  battle->Unload();
  EXPECT_EQ(gCalls.released, 0);
}

// For trial and event, each outcome copies the battle record into the match result, and only
// outcome 0 clears routeBuilt. Versus does neither. Step 4 differs: versus requests 1, the other
// two request 0.
TEST_F(BattleScenesTest, TrialEventAndVersusOutcomesRequestTheirFlows) {
  const struct {
    int32_t road;
    int32_t flowScene;
    int32_t steps[5];  // by outcome 0..4
  } modes[] = {{kRoadTrial, kSceneTrialFlow, {1, 2, 0, 3, 0}},
               {kRoadEvent, kSceneEventFlow, {1, 2, 0, 3, 0}},
               {kRoadVersus, kSceneVersusFlow, {1, 2, 0, 3, 1}}};
  for (const auto& mode : modes) {
    for (int32_t outcome = 0; outcome < 5; ++outcome) {
      SCOPED_TRACE(testing::Message() << "road " << mode.road << " outcome " << outcome);
      TearDown();
      SetUp();
      context.players[0].routeBuilt = 1;
      SetBattleRecord(1);
      Make<BattleScene>(mode.road)->TakeOutcome(outcome);
      EXPECT_EQ(LastRequest(), (SceneRequest{mode.flowScene, mode.steps[outcome]}));
      const bool versus = mode.road == kRoadVersus;
      EXPECT_EQ(context.matchResult.judgeWord, versus ? 0 : 1);
      EXPECT_EQ(context.players[0].routeBuilt, !versus && outcome == 0 ? 0 : 1);
      EXPECT_EQ(manager->GetFadeState(), kFadeOut);
    }
  }
}

// SetPlayerCount acts on the builder that the session points to, so Load fails. The sink receives
// kErrGameData and the debug output uses the scene's name, TrialBattle.
TEST_F(BattleScenesTest, ABattleThatCannotLoadEndsOnTheErrorScreenNamingTheScene) {
  platform::DebugCapture capture;
  BattleScene* battle = Make<BattleScene>(kRoadTrial);
  // A setup without players cannot be honoured: the battle system refuses it.
  builder.SetPlayerCount(0);
  battle->Load();
  EXPECT_EQ(battle->IsReady(), 0);
  EXPECT_EQ(gBattleSceneFailure, kErrGameData);
  EXPECT_TRUE(capture.Contains("scene TrialBattle: cannot load")) << "the debug output names it";
  // Clearing the global makes a second report visible; IsReady leaves it at kOk.
  gBattleSceneFailure = kOk;
  EXPECT_EQ(battle->IsReady(), 0);
  EXPECT_EQ(gBattleSceneFailure, kOk) << "reported once";
  battle->Unload();
}

// Fails the same way as an empty setup, with the detail "(incomplete)" added to the message.
TEST_F(BattleScenesTest, ASetupLeftIncompleteIsNotWaitedFor) {
  platform::DebugCapture capture;
  BattleScene* battle = Make<BattleScene>(kRoadVersus);
  // Two players, neither with a character: nothing can be requested.
  builder.SetPlayerCount(2);
  battle->Load();
  EXPECT_EQ(battle->IsReady(), 0);
  EXPECT_EQ(gBattleSceneFailure, kErrGameData);
  EXPECT_TRUE(capture.Contains("scene VersusBattle: cannot load its battle setup (incomplete)"));
  battle->Unload();
}

// For every road from arcade to versus, no bit of the battle group may lie outside mask 0x1C4B.
TEST_F(BattleScenesTest, EveryBattleSceneFreezesUnderTheChallengerNotice) {
  for (int32_t road = kRoadArcade; road <= kRoadVersus; ++road) {
    EXPECT_EQ(GetFlowModeScenes(road).battleGroup & ~0x1C4Bu, 0u) << road;
  }
}

}  // namespace
