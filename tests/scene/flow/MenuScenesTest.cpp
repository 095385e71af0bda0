// What the menu scenes hand their screens and what the selection callbacks write into the
// session: setup flags by mode and flow state, the cursor defaults, the choices against the
// computer and between two humans, the versus screen's flags, the mode select's choices.
#include <gtest/gtest.h>

#include "menu/SelectSetupBlock.h"
#include "scene/flow/FlowModes.h"
#include "scene/flow/LoadingScene.h"
#include "scene/flow/ModeSelectScene.h"
#include "scene/flow/SelectScene.h"
#include "tests/scene/flow/FlowTestWorld.h"

namespace {

using MenuScenesTest = FlowTest;

// MakeSetup builds the select screen's block from the session context and the road; only its flags
// word is compared here.
TEST_F(MenuScenesTest, SelectFlagsFollowTheModeAndTheFlow) {
  // Every expected word contains 0x220. Starting from the arcade game's 0x2A0, the network service
  // adds 0x40, flowStep 2 adds 0x800, and dropping challengers removes 0x80. Versus is 0x220 plus
  // 0x400.
  const struct {
    const char* what;
    int32_t road;
    int32_t network;
    int32_t gameMode;
    int32_t flowStep;
    uint32_t flags;
  } cases[] = {
      {"arcade game", kRoadArcade, 0, kGameModeArcade, 0, 0x2A0},
      {"arcade with the network service", kRoadArcade, 1, kGameModeArcade, 0, 0x2E0},
      {"arcade without challengers", kRoadArcade, 0, kGameModeArcadeNoChallenger, 0, 0x220},
      {"a challenger joined", kRoadArcade, 0, kGameModeArcade, 2, 0xAA0},
      {"trial", kRoadTrial, 0, kGameModeTrial, 2, 0x220},
      {"event", kRoadEvent, 1, kGameModeEvent, 0, 0x260},
      {"versus", kRoadVersus, 0, kGameModeVersus, 0, 0x620},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's context carries over between iterations, so each case writes every field it
    // varies.
    context.networkServiceEnabled = c.network;
    context.gameMode = c.gameMode;
    context.flowStep = c.flowStep;
    EXPECT_EQ(SelectScene::MakeSetup(context, c.road).flags, c.flags);
  }
}

// With localSide 1 and challengerSide 0, arcade and versus expect side 0 to decide, while trial
// expects side 1, the local side.
TEST_F(MenuScenesTest, SelectSetupNamesTheSidesAndTheDecidingSide) {
  context.localSide = 1;
  context.challengerSide = 0;
  // Pad indices and kinds are set crosswise so that each side of the block is seen to copy its own
  // builder entry.
  builder.SetPadIndex(0, 1);
  builder.SetPadIndex(1, 0);
  builder.SetPlayerKind(0, 2);
  builder.SetPlayerKind(1, 0);
  const SelectSetupBlock arcade = SelectScene::MakeSetup(context, kRoadArcade);
  // The 1859-frame countdown is also the mode select's countdown below.
  EXPECT_EQ(arcade.countdownFrames, 1859);
  EXPECT_EQ(arcade.localSide, 1);
  EXPECT_EQ(arcade.decidingSide, 0);
  EXPECT_EQ(arcade.builder, &builder);
  EXPECT_EQ(arcade.sides[0].padIndex, 1);
  EXPECT_EQ(arcade.sides[0].playerKind, 2);
  EXPECT_EQ(arcade.sides[1].padIndex, 0);
  EXPECT_EQ(arcade.sides[1].playerKind, 0);
  // The block holds the addresses of the session's player record and of the test's builder rather
  // than copies of them.
  EXPECT_EQ(arcade.sides[1].player, &context.players[1]);
  // The road picks the selection callback: ArcadeChoice for arcade, VersusChoice for versus.
  EXPECT_EQ(arcade.callback, &SelectScene::ArcadeChoice);
  EXPECT_EQ(SelectScene::MakeSetup(context, kRoadTrial).decidingSide, 1);
  EXPECT_EQ(SelectScene::MakeSetup(context, kRoadVersus).decidingSide, 0);
  EXPECT_EQ(SelectScene::MakeSetup(context, kRoadVersus).callback, &SelectScene::VersusChoice);
}

// A character of -1 marks a side with no choice yet; GiveDefaultCharacters gives side 0 character
// 15 and side 1 character 0, and writes each to both the record and the builder.
TEST_F(MenuScenesTest, SidesWithoutACharacterGetTheCursorDefaults) {
  context.players[0].character = -1;
  context.players[1].character = -1;
  SelectScene::GiveDefaultCharacters(context);
  EXPECT_EQ(context.players[0].character, 15);
  EXPECT_EQ(context.players[1].character, 0);
  EXPECT_EQ(builder.GetCharacterId(0), 15);
  EXPECT_EQ(builder.GetCharacterId(1), 0);

  // Builder and record are set together so that the kept character can be checked in both.
  context.players[0].character = 4;
  builder.SetCharacterId(0, 4);
  context.players[1].character = -1;
  SelectScene::GiveDefaultCharacters(context);
  EXPECT_EQ(context.players[0].character, 4) << "a side with a character keeps it";
  EXPECT_EQ(builder.GetCharacterId(0), 4);
}

// A cursor event writes the profile's character into the side's record and the builder as the
// cursor moves, without deciding anything.
TEST_F(MenuScenesTest, TheCursorMovesTheRecordAndTheBuilderUntilATrialRouteBegins) {
  PlayerSetup profile;
  profile.character = 9;
  SelectScene::ArcadeChoice(kSelectEventCursor, 1, &profile);
  EXPECT_EQ(context.players[1].character, 9);
  EXPECT_EQ(builder.GetCharacterId(1), 9);

  // routeGame 1 on side 0 marks a route that has begun, so TrialChoice leaves the record alone
  // while VersusChoice still writes 9.
  context.players[0].routeGame = 1;
  context.players[0].character = 3;
  SelectScene::TrialChoice(kSelectEventCursor, 0, &profile);
  EXPECT_EQ(context.players[0].character, 3) << "the trial's route has begun";
  SelectScene::VersusChoice(kSelectEventCursor, 0, &profile);
  EXPECT_EQ(context.players[0].character, 9);
  SelectScene::VersusChoice(kSelectEventCursor, 2, &profile);  // no such side: nothing
  SelectScene::VersusChoice(7, 0, &profile);                   // no such event: nothing
}

// A decided arcade choice stores the character, sets routeGame and routeBuilt, and fills the
// builder's side 1 from the route's current battle.
TEST_F(MenuScenesTest, AnArcadeChoiceAgainstTheComputerBuildsTheRouteAndItsFirstBattle) {
  context.gameMode = kGameModeArcade;
  // Side 1 is the computer here (kind 2); the choice keeps that kind and writes the battle's
  // opponent and stage.
  builder.SetPlayerKind(0, 0);
  builder.SetPlayerKind(1, 2);
  PlayerSetup profile;
  profile.character = 5;
  SelectScene::ArcadeChoice(kSelectEventDecided, 0, &profile);
  const PlayerSetup& record = context.players[0];
  EXPECT_EQ(record.character, 5);
  EXPECT_EQ(record.routeGame, 1);
  EXPECT_EQ(record.routeBuilt, 1);
  ASSERT_NE(record.route.CurrentBattle(), nullptr);
  EXPECT_EQ(record.route.character, 5);
  // The opponent and the stage of the first route battle are in the builder.
  EXPECT_EQ(builder.GetCharacterId(1), record.route.CurrentBattle()->opponent);
  EXPECT_EQ(builder.GetPlayerKind(1), 2);
  EXPECT_EQ(builder.GetStage(), record.route.CurrentBattle()->stage);
}

// With two humans and side 1 as the challenger, the deciding side starts its route and the
// builder's kind for side 1 stays 0.
TEST_F(MenuScenesTest, AnArcadeChoiceBetweenTwoHumansWritesNoComputerOpponent) {
  context.challengerSide = 1;
  builder.SetPlayerKind(0, 0);
  builder.SetPlayerKind(1, 0);
  PlayerSetup profile;
  profile.character = 8;
  SelectScene::ArcadeChoice(kSelectEventDecided, 1, &profile);
  EXPECT_EQ(context.players[1].routeGame, 1);
  EXPECT_EQ(context.players[1].routeBuilt, 1) << "a human side begins its route";
  EXPECT_EQ(builder.GetCharacterId(1), 8);
  EXPECT_EQ(builder.GetPlayerKind(1), 0) << "no computer opponent was written";

  builder.SetPlayerKind(0, 1);  // the peer's side decides: no route for it
  profile.character = 2;
  SelectScene::ArcadeChoice(kSelectEventDecided, 0, &profile);
  EXPECT_EQ(context.players[0].routeGame, 1);
  EXPECT_EQ(context.players[0].routeBuilt, 0);
}

// A decision by side 1 only writes its character; the flag word becomes 1 once side 0 decides.
TEST_F(MenuScenesTest, AVersusChoiceOfSideZeroDecidesTheStageAndTheLastBattleFlag) {
  PlayerSetup profile;
  profile.character = 6;
  SelectScene::VersusChoice(kSelectEventDecided, 1, &profile);
  EXPECT_EQ(builder.GetCharacterId(1), 6);
  EXPECT_EQ(builder.GetFlagWord(), 0);
  SelectScene::VersusChoice(kSelectEventDecided, 0, &profile);
  EXPECT_EQ(builder.GetFlagWord(), 1);
}

// Trial and event cases use flowStep -1 and are told apart by the road, and each case writes its
// step to both trialStep and eventStep. Arcade starts at 0x1: a later flowStep adds 0x2, a rival
// battle next adds 0x20, a bonus battle 0x40, and challenger step 2 gives 0x5. Trial starts at 9
// and event at 17, each adding 2 after its first battle. Versus stays at 1 despite the rival kind
// and flowStep 3.
TEST_F(MenuScenesTest, VersusScreenFlagsByModeAndRoute) {
  const struct {
    const char* what;
    int32_t road;
    int32_t flowStep;
    int32_t modeStep;  // trialStep or eventStep
    int32_t currentKind;
    uint32_t flags;
  } cases[] = {
      {"first arcade battle", kRoadArcade, 0, 0, kRouteBattleNormal, 0x1},
      {"later arcade battle", kRoadArcade, 3, 0, kRouteBattleNormal, 0x3},
      {"rival battle next", kRoadArcade, 3, 0, kRouteBattleRival, 0x23},
      {"bonus battle next", kRoadArcade, 3, 0, kRouteBattleBonus, 0x43},
      {"challenger battle", kRoadArcade, 2, 0, kRouteBattleRival, 0x5},
      {"first trial battle", kRoadTrial, -1, 0, kRouteBattleNormal, 9},
      {"later trial battle", kRoadTrial, -1, 1, kRouteBattleNormal, 11},
      {"first event battle", kRoadEvent, -1, 0, kRouteBattleNormal, 17},
      {"later event battle", kRoadEvent, -1, 1, kRouteBattleNormal, 19},
      {"versus battle", kRoadVersus, 3, 1, kRouteBattleRival, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context.flowStep = c.flowStep;
    context.trialStep = c.modeStep;
    context.eventStep = c.modeStep;
    // Player 0 gets a two-entry route with current index 1, whose second entry carries the case's
    // kind.
    SetRoute(context.players[0], {{1, 1}, {c.currentKind, 2}}, 1);
    EXPECT_EQ(LoadingScene::MakeSetup(context, c.road).flags, c.flags);
  }
}

// trialBattle comes from the local side's route index (2, on side 1) and trialTimeLeft from
// trialTime; on the arcade road both read 0.
TEST_F(MenuScenesTest, TheTrialVersusScreenShowsTheBattleIndexAndTheTimeLeft) {
  context.localSide = 1;
  context.trialTime = 95 * 65536;
  SetRoute(context.players[1], {{1, 1}, {1, 2}, {1, 3}}, 2);
  const VersusSetupBlock trial = LoadingScene::MakeSetup(context, kRoadTrial);
  EXPECT_EQ(trial.trialBattle, 2);
  EXPECT_EQ(trial.trialTimeLeft, 95 * 65536);
  EXPECT_EQ(trial.localSide, 1);
  EXPECT_EQ(trial.players[0], &context.players[0]);
  EXPECT_EQ(trial.players[1], &context.players[1]);
  const VersusSetupBlock arcade = LoadingScene::MakeSetup(context, kRoadArcade);
  EXPECT_EQ(arcade.trialBattle, 0);
  EXPECT_EQ(arcade.trialTimeLeft, 0);
}

// The network service adds 4 to the mode select's flags, turning 3 into 7.
TEST_F(MenuScenesTest, ModeSelectOffersTheEventOnlyWithTheNetworkService) {
  context.networkServiceEnabled = 0;
  EXPECT_EQ(ModeSelectScene::MakeSetup(context).flags, 3u);
  EXPECT_EQ(ModeSelectScene::MakeSetup(context).countdown, 1859);
  context.networkServiceEnabled = 1;
  EXPECT_EQ(ModeSelectScene::MakeSetup(context).flags, 7u);
}

// Kinds 0 and 1 both start the arcade flow and differ only in the game mode written; kind 2 is
// trial and kind 3 event.
TEST_F(MenuScenesTest, EachChosenModeStartsItsFlow) {
  const struct {
    int32_t kind;
    int32_t gameMode;
    int32_t flow;
  } cases[] = {{0, kGameModeArcade, kSceneArcadeFlow},
               {1, kGameModeArcadeNoChallenger, kSceneArcadeFlow},
               {2, kGameModeTrial, kSceneTrialFlow},
               {3, kGameModeEvent, kSceneEventFlow}};
  for (const auto& c : cases) {
    EXPECT_EQ(ModeSelectScene::GameModeOf(c.kind), c.gameMode) << c.kind;
    EXPECT_EQ(ModeSelectScene::FlowSceneOf(c.kind), c.flow) << c.kind;
  }
}

}  // namespace
