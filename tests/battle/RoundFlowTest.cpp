#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "RoundFlowFixture.h"

namespace {

class FlowFixture : public RoundFlowFixture {};

}  // namespace

// Entrances of 40 frames each, poses of 30: every phase on its frame.
TEST_F(FlowFixture, TwoRoundWin) {
  Begin();
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  // Frame 1: the restart, the match start and the first entrance. Entrance 0 ends after frame
  // 40, entrance 1 after frame 80; the fade out takes 16 frames (81-96), so the round call starts
  // on frame 97, the fight call 90 frames later and the fight 60 frames after it (247). The KO is
  // seen on frame 248; the round end takes 4 + 1 + 120 + 1 + 60 frames (434), the round-win pose
  // 30 frames, the perfect call does not wait, the next round is scheduled 10 frames later (476)
  // and starts behind a 16-frame fade from "SYS START", before "SYS MAIN" (492). The match-win
  // pose and the result screens take 1 + 1 + 30 + 30 + 120 + 300 + 1 frames after phase 5.
  const std::vector<PhaseAt> expected = {
      {0, 15},    {1, 9},     {1, 0},      {97, 13},   {97, 1},    {247, 2},   {248, 3},
      {434, 14},  {434, 4},   {476, 15},   {492, 13},  {492, 1},   {641, 2},   {642, 3},
      {828, 14},  {828, 12},  {828, 5},    {1311, 10}, {1311, 15},
  };
  EXPECT_EQ(Phases(), expected);
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeKind0Won);
  EXPECT_EQ(world.battle.GetState(), kBattleFinished);
  EXPECT_EQ(world.battle.GetBattleRecord()->matchWinner, 0);
  // What the flow told the modules along the way.
  EXPECT_EQ(LogEntries("announce"), (std::vector<std::string>{
                                        "announce 0", "announce 3", "announce 4", "announce 8",
                                        "announce 0", "announce 3", "announce 4",
                                        "announce winner 0", "announce 9", "announce 8",
                                    }));
  EXPECT_EQ(LogEntries("round number"), (std::vector<std::string>{"round number 0", "round number 1"}));
  EXPECT_EQ(LogEntries("winicon"), (std::vector<std::string>{"winicon 0 0 6", "winicon 0 1 6"}));
  EXPECT_EQ(LogEntries("chara 1"), (std::vector<std::string>{"chara 1 0", "chara 1 1"}));
  EXPECT_EQ(LogEntries("chara 7"), (std::vector<std::string>{"chara 7 0"}));
  EXPECT_EQ(LogEntries("result show"), (std::vector<std::string>{"result show 0"}));
  EXPECT_EQ(LogEntries("chara endround").size(), 4u);
  EXPECT_EQ(LogEntries("vfx").size(), 2u);  // the finish's end effect of each round
  EXPECT_EQ(LogEntries("bgm fade"), (std::vector<std::string>{"bgm fade 100 180 0", "bgm fade 0 180 1"}));
}

// A time-over with equal ratios gives both players the single round of a one-round match: a
// drawn game, shown without a winner pose, and the continue offer for the human side.
TEST_F(FlowFixture, TimeOverDrawEndsInTheContinueOffer) {
  Begin([](BattleSetupBuilder* b) {
    b->SetRounds(1);
    b->SetRoundTime(FixedFromInt(3));
    b->SetEntranceKind(0, 0);
    b->SetEntranceKind(1, 0);
  });
  ASSERT_TRUE(RunUntilPhase(kPhaseContinue));
  RoundJudge* judge = world.battle.GetRoundJudge();
  EXPECT_EQ(judge->GetFinishKind(), kFinishTimeOver);
  EXPECT_EQ(judge->IsDrawGame(), 1);
  std::vector<int32_t> phases;
  for (int32_t phase : world.phases) phases.push_back(phase);
  // No entrances: straight to the round pass and the round call, without the player icons.
  EXPECT_EQ(phases, (std::vector<int32_t>{15, 9, 0, 13, 1, 2, 3, 14, 12, 6, 10, 7}));
  EXPECT_TRUE(LogEntries("icon player").empty());
  // The round call at frame 1, the fight at 150, three seconds of play: over on frame 330.
  EXPECT_EQ(world.phaseFrames[5], 150);
  EXPECT_EQ(world.phaseFrames[6], 330);
  // A time-over leaves the round end as soon as everyone stands, without the 60-frame wait:
  // 4 + 1 + 120 frames, then one frame to see the characters neutral.
  EXPECT_EQ(world.phaseFrames[7], 330 + 126);
  // Control goes off at the time-over, the draw is announced, both players pose.
  EXPECT_EQ(LogEntries("chara 0"), (std::vector<std::string>{"chara 0 1", "chara 0 0", "chara 0 0"}));
  EXPECT_EQ(LogEntries("announce 6").size(), 1u);
  EXPECT_EQ(LogEntries("announce 7").size(), 1u);
  EXPECT_EQ(LogEntries("chara 5"), (std::vector<std::string>{"chara 5 0", "chara 5 1"}));
  EXPECT_EQ(LogEntries("offer"), (std::vector<std::string>{"offer 0"}));
  EXPECT_EQ(world.battle.GetBattleRecord()->matchWinner, -1);
}

// A double KO needs no pose: the round result goes on at its first update.
TEST_F(FlowFixture, DoubleKnockoutSkipsThePoseWaits) {
  Begin();
  ASSERT_TRUE(RunUntilPhase(kPhaseFight));
  world.Chara(0)->Knockout(0);
  world.Chara(1)->Knockout(0);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  const int64_t entered = world.Frame();
  world.RunFrame();
  EXPECT_EQ(world.battle.GetStep(), 1);  // step 0 passed on its first update
  EXPECT_TRUE(world.battle.IsFrozen());
  EXPECT_EQ(LogEntries("chara 3").size(), 0u);  // no round winner pose
  EXPECT_EQ(LogEntries("chara 5").size(), 2u);
  ASSERT_TRUE(RunUntilPhase(kPhaseIdle));
  // 1 + 1 frames of steps 0 and 1, 30 frames of step 2, 10 of step 3.
  EXPECT_EQ(world.Frame() - entered, 42);
  EXPECT_EQ(world.battle.GetRoundJudge()->GetMatchRecord(0)->wins, 1);
  EXPECT_EQ(world.battle.GetRoundJudge()->GetMatchRecord(1)->wins, 1);
}

// At 1-1 the third round is called as the final round.
TEST_F(FlowFixture, FinalRoundCall) {
  Begin();
  KnockoutNextFight(1);
  KnockoutNextFight(0);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundStart));
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetRoundJudge()->GetRoundIndex() == 2; }));
  EXPECT_EQ(LogEntries("announce 1"), (std::vector<std::string>{"announce 1"}));
  EXPECT_EQ(LogEntries("snd 0 213 2").size(), 1u);
  EXPECT_EQ(world.battle.GetRoundJudge()->GetRoundKind(), -2);
  // The carried super-combo gauge: option 30 at its default 0 keeps the character's gauge.
  KnockoutNextFight(1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeKind0Won);
}

// The computer wins: the human side is offered a continue; it counts down in whole seconds and
// accepting it ends the battle with outcome 2.
TEST_F(FlowFixture, ContinueAccepted) {
  Begin();
  world.environment.acceptAtFrame = 250;
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(RunUntilPhase(kPhaseContinue));
  const int64_t offered = world.Frame();
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeContinued);
  EXPECT_EQ(LogEntries("continue show"), (std::vector<std::string>{"continue show 0"}));
  EXPECT_EQ(LogEntries("continue count"),
            (std::vector<std::string>{"continue count 8 0", "continue count 7 0", "continue count 6 0",
                                      "continue count 5 0", "continue count 4 0"}));
  EXPECT_EQ(LogEntries("continue play"), (std::vector<std::string>{"continue play 0"}));
  EXPECT_EQ(LogEntries("continue hide").size(), 1u);
  EXPECT_EQ(LogEntries("chara 10"), (std::vector<std::string>{"chara 10 0"}));
  EXPECT_EQ(LogEntries("snd 2 201 2").size(), 1u);  // the count-down voice of 8
  // Accepted 349 frames into the count-down (599 - 250), then 240 frames.
  EXPECT_EQ(world.Frame() - offered, 349 + 240);
  EXPECT_EQ(world.battle.GetRoundJudge()->GetMatchRecord(0)->continues, 1);
  EXPECT_EQ(world.battle.GetBattleRecord()->players[0].setup.continues, 1);
  EXPECT_EQ(world.battle.GetBattleRecord()->judgeWord, 3);
  EXPECT_EQ(world.environment.sideOpen[0], 1);
}

TEST_F(FlowFixture, ContinueExpiresIntoGameOver) {
  Begin();
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(RunUntilPhase(kPhaseContinue));
  ASSERT_TRUE(RunUntilPhase(kPhaseGameOver, 700));
  const int64_t over = world.Frame();
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeGameOver);
  EXPECT_EQ(LogEntries("end continue"), (std::vector<std::string>{"end continue 0"}));
  EXPECT_EQ(LogEntries("bridge gameover"), (std::vector<std::string>{"bridge gameover 0"}));
  EXPECT_EQ(LogEntries("gameover").size(), 1u);
  EXPECT_EQ(LogEntries("continue clear").size(), 1u);
  EXPECT_EQ(world.environment.entry[0], kEntryGameOver);
  // One frame ends the continue, one sees the side idle, then 150 and 210 frames.
  EXPECT_EQ(world.Frame() - over, 2 + 150 + 210);
  EXPECT_EQ(world.battle.GetBattleRecord()->judgeWord, 2);
}

// A count-down that reaches 9 whole seconds from above restarts the continue screen.
TEST_F(FlowFixture, ContinueScreenRestartsAtNine) {
  Begin();
  world.environment.offerFrames = 700;
  world.environment.acceptAtFrame = 480;
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(LogEntries("continue show"), (std::vector<std::string>{"continue show 0", "continue show 0"}));
  EXPECT_EQ(LogEntries("continue count"), (std::vector<std::string>{"continue count 10 0", "continue count 8 0"}));
}

TEST_F(FlowFixture, Mode5NeverEndsARound) {
  Begin([](BattleSetupBuilder* b) { b->SetBattleMode(5); });
  world.RunFrame();
  EXPECT_EQ(world.phases, (std::vector<int32_t>{15, 9, 2}));
  world.Chara(1)->Knockout(0);
  for (int i = 0; i < 2000; ++i) world.RunFrame();
  EXPECT_EQ(world.battle.GetPhase(), kPhaseFight);
  EXPECT_TRUE(LogEntries("announce").empty());
}

// In the round result a skip request jumps to step 2; the next round starts 10 frames after the
// icons are hidden.
TEST_F(FlowFixture, SkipInTheRoundResult) {
  Begin();
  KnockoutNextFight(1);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  world.netSkip = 1;
  world.RunFrame();
  EXPECT_EQ(world.battle.GetStep(), 3);  // step 2 passes at once with the skip flag
  ClearTestLog();
  const int64_t hidden = world.Frame();
  world.netSkip = 0;
  ASSERT_TRUE(RunUntilPhase(kPhaseIdle));
  EXPECT_EQ(world.Frame() - hidden, 10);
}

TEST_F(FlowFixture, SkipEndsTheEntrances) {
  Begin();
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetStep() == 1; }));
  EXPECT_EQ(world.Frame(), 15);  // the skip prompt after 15 frames
  world.netSkip = 1;
  world.RunFrame();
  EXPECT_EQ(world.battle.GetStep(), 2);
  EXPECT_EQ(world.battle.GetFadeState(), 2);
  world.netSkip = 0;
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundStart));
  EXPECT_EQ(world.Frame(), 16 + 16);
  // Both players have an entrance kind: their icons show with the round call.
  EXPECT_EQ(LogEntries("icon player"), (std::vector<std::string>{"icon player 0", "icon player 1"}));
}

TEST_F(FlowFixture, SkipIsBarredByTheArcadeSetting) {
  Begin();
  world.environment.skipDisabled = 1;
  EXPECT_EQ(world.battle.IsIntroSkippable(), 0);
  world.netSkip = 1;
  EXPECT_EQ(world.battle.IsSkipRequested(), 0);
  world.environment.skipDisabled = 0;
  EXPECT_EQ(world.battle.IsSkipRequested(), 1);
}

TEST_F(FlowFixture, AComputersFinalEntranceCannotBeSkipped) {
  Begin([](BattleSetupBuilder* b) {
    b->SetCharacterId(1, 18);
    b->SetEntranceKind(1, 2);
  });
  world.RunFrame();
  ASSERT_EQ(world.battle.GetPhase(), kPhaseEntrance);
  EXPECT_EQ(world.battle.IsIntroSkippable(), 0);
  EXPECT_EQ(world.battle.IsFinalBattle(), 1);
  EXPECT_EQ(world.battle.GetPlayerSetup(0)->entranceKind, 0);
  // The final entrance leaves the music to the entrance itself.
  EXPECT_TRUE(LogEntries("bgm play").empty());
}

// The enable flags of the character position and push passes follow the phase.
TEST_F(FlowFixture, EnableFlagsFollowThePhase) {
  Begin();
  world.RunFrame();
  ASSERT_EQ(world.battle.GetPhase(), kPhaseEntrance);
  EXPECT_EQ(world.battle.IsBoundsCheckEnabled(), 0);
  EXPECT_EQ(world.battle.IsPushCheckEnabled(), 0);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundStart));
  EXPECT_EQ(world.battle.IsBoundsCheckEnabled(), 1);
  EXPECT_EQ(world.battle.IsPushCheckEnabled(), 1);
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(RunUntilPhase(kPhaseMatchWinner));
  EXPECT_EQ(world.battle.IsBoundsCheckEnabled(), 1);
  EXPECT_EQ(world.battle.IsPushCheckEnabled(), 0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  // Phase 15 leaves them as phase 10 set them.
  EXPECT_EQ(world.battle.IsBoundsCheckEnabled(), 0);
}

// Modes 6 and 7 restart the match when it is decided, keeping the win streaks.
TEST_F(FlowFixture, Mode7RestartsTheMatch) {
  Begin([](BattleSetupBuilder* b) {
    b->SetBattleMode(7);
    b->SetPlayerKind(1, 0);
    b->SetWinStreak(0, 2);
  });
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  // Phase 11 passes through to 13 at once.
  ASSERT_TRUE(world.RunUntil([&] {
    return std::find(world.phases.begin(), world.phases.end(), kPhaseMatchRestart) != world.phases.end();
  }));
  ASSERT_TRUE(RunUntilPhase(kPhaseFight));
  EXPECT_EQ(LogEntries("bridge restart").size(), 1u);
  EXPECT_EQ(LogEntries("bridge versus"), (std::vector<std::string>{"bridge versus 0 3 4"}));
  EXPECT_EQ(world.battle.GetPlayerSetup(0)->winStreak, 3);  // a human versus win counts
  EXPECT_EQ(world.battle.GetPlayerSetup(1)->winStreak, 0);
  RoundJudge* judge = world.battle.GetRoundJudge();
  EXPECT_EQ(judge->GetRoundIndex(), 0);
  EXPECT_EQ(judge->GetMatchRecord(0)->wins, 0);
  EXPECT_EQ(judge->GetMatchRecord(0)->winStreak, 3);
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeRunning);
  EXPECT_EQ(world.battle.IsFinished(), 0);
}

// Without a continue offer the losing side's play ends at once and the game is over.
TEST_F(FlowFixture, NoContinueOfferGoesStraightToGameOver) {
  Begin([](BattleSetupBuilder* b) { b->SetContinueOffer(0); });
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeGameOver);
  EXPECT_EQ(LogEntries("bridge ended"), (std::vector<std::string>{"bridge ended 0"}));
  EXPECT_TRUE(LogEntries("offer").empty());
  EXPECT_NE(std::find(world.phases.begin(), world.phases.end(), kPhaseGameOver), world.phases.end());
  EXPECT_EQ(std::find(world.phases.begin(), world.phases.end(), kPhaseContinue), world.phases.end());
}

// The game-over event names the local side (side 0 on a LAN), as the continue offer does, also
// when no continue was offered in this battle or an earlier one named another side.
TEST_F(FlowFixture, TheGameOverEventNamesTheLocalSide) {
  world.environment.localSide = 1;
  Begin([](BattleSetupBuilder* b) { b->SetContinueOffer(0); });
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(LogEntries("chara 11 "), (std::vector<std::string>{"chara 11 1"}));
}

// The result screen shows the human player's comment about the opponent after a win and after a
// loss alike: outside a LAN session it is the winner when the winner is human, else the first
// human player, whose "won" word is then clear.
struct ShownPlayerCase {
  int32_t computerSide;
  int32_t loser;
  int32_t shown;
  int32_t won;
};

class ResultShownPlayer : public RoundFlowFixture,
                          public ::testing::WithParamInterface<ShownPlayerCase> {};

TEST_P(ResultShownPlayer, IsTheHumanWhetherHeWonOrLost) {
  const ShownPlayerCase c = GetParam();
  Begin([&](BattleSetupBuilder* b) {
    b->SetRounds(1);
    b->SetEntranceKind(0, 0);
    b->SetEntranceKind(1, 0);
    b->SetPlayerKind(c.computerSide, 2);
    b->SetPlayerKind(1 - c.computerSide, 0);
  });
  KnockoutNextFight(c.loser);
  ASSERT_TRUE(world.RunUntil([&] { return !LogEntries("result show").empty(); }));
  const HudResultData& shown = world.hud.result.last;
  EXPECT_EQ(shown.player, c.shown);
  EXPECT_EQ(shown.won, c.won);
  EXPECT_EQ(shown.commentFlag, 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ResultShownPlayer,
                         ::testing::Values(ShownPlayerCase{1, 1, 0, 1}, ShownPlayerCase{1, 0, 0, 0},
                                           ShownPlayerCase{0, 0, 1, 1}, ShownPlayerCase{0, 1, 1, 0}));
