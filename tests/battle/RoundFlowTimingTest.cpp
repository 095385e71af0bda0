#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "RoundFlowFixture.h"
#include "input/InputTestSupport.h"

// Round-flow cases worked frame by frame from the phase table: waits on announcements, the
// per-round gauges, the special finish, and the branches of the match end and the game over.

namespace {

class FlowTiming : public RoundFlowFixture {};

}  // namespace

// The two-round win of the flow tests with every announcement busy for 50 frames. An
// announcement queued by "SYS MAIN" on frame F is counted down by the HUD's task (which runs
// after it) on frames F .. F + 49, so a wait for it ends on frame F + 50:
// - round end: the finish call is queued on entry (248); step 1 would pass on 253 and now waits
//   until 298: 45 frames more in each round;
// - round result: the perfect call is queued in step 1 and step 2 waits for it (finish kind 6)
//   instead of passing on the next frame: 49 frames more;
// - match winner: step 1 waits for the match result call queued in step 0: 49 frames more.
// The round and fight calls are timed by their own waits and change nothing.
TEST_F(FlowTiming, EveryAnnouncementWaitLastsAsLongAsItsAnnouncement) {
  world.hud.announce.announceFrames = 50;
  Begin();
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  const std::vector<PhaseAt> expected = {
      {0, 15},     {1, 9},      {1, 0},      {97, 13},    {97, 1},     {247, 2},   {248, 3},
      {479, 14},   {479, 4},    {570, 15},   {586, 13},   {586, 1},    {735, 2},   {736, 3},
      {967, 14},   {967, 12},   {967, 5},    {1499, 10},  {1499, 15},
  };
  EXPECT_EQ(Phases(), expected);
}

// A drawn one-round match (time over with equal ratios): phase 6 waits 30 frames for both
// players' poses, shows the result call, waits for it, 30 frames more, then phase 10 fades out
// over 16 frames before the continue. With announcements of 20 frames: step 0 passes on E + 30
// and queues the call, step 1 passes on E + 50, step 2 on E + 80, step 3 on E + 81 (phase 10),
// the fade ends on E + 97 (phase 7).
TEST_F(FlowTiming, DrawAndMatchEndFrames) {
  world.hud.announce.announceFrames = 20;
  Begin([](BattleSetupBuilder* b) {
    b->SetRounds(1);
    b->SetRoundTime(FixedFromInt(3));
    b->SetEntranceKind(0, 0);
    b->SetEntranceKind(1, 0);
  });
  ASSERT_TRUE(RunUntilPhase(kPhaseContinue));
  const int64_t e = Entered(kPhaseMatchDrawOrLoss);
  ASSERT_GT(e, 0);
  EXPECT_EQ(Entered(kPhaseMatchEnd), e + 81);
  EXPECT_EQ(Entered(kPhaseContinue), e + 97);
  EXPECT_EQ(LogEntries("announce 7").size(), 1u);
  EXPECT_EQ(LogEntries("frameout").size(), 1u);
}

// A KO by a move with finish flag 0x20 is a special finish (round flag 0x1): on entering the round
// end the music goes silent, the round-finish effect starts for the winner and the stage drawing
// is paused. The pause is deferred, but the draw list's next state step comes later in the same
// frame, so the stage is not drawn from the KO frame 248 on; 120 frames after the finish call is
// over (frame 373) the end effect starts and the resume takes effect in that frame's drawing.
TEST_F(FlowTiming, SpecialFinishSilencesTheMusicAndPausesTheStage) {
  Begin();
  KnockoutNextFight(0, 0x20);  // the computer (player 1) wins the round
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  EXPECT_EQ(Entered(kPhaseRoundEnd), 248);
  EXPECT_EQ(world.battle.GetRoundJudge()->GetRoundFlags() & 0x1u, 0x1u);
  const std::vector<std::string> vfx = LogEntries("vfx");
  ASSERT_EQ(vfx.size(), 2u);
  EXPECT_EQ(vfx[0], "vfx f0000002 owner 1");  // the round winner
  EXPECT_EQ(vfx[1].substr(0, 13), "vfx f0000003 ");
  EXPECT_EQ(LogEntries("bgm volume"), (std::vector<std::string>{"bgm volume 0"}));
  EXPECT_TRUE(LogEntries("bgm stop").empty());
  // The finish call's second sound: flag 0x1 without a character-17 winner.
  EXPECT_EQ(LogEntries("snd 0 141").size(), 1u);
  EXPECT_TRUE(LogEntries("snd 0 150").empty());
  std::vector<int64_t> stageDraws;
  for (const auto& run : world.renderRuns) {
    if (run.second == "STAGE MAIN" && run.first >= 246 && run.first <= 375) stageDraws.push_back(run.first);
  }
  EXPECT_EQ(stageDraws, (std::vector<int64_t>{246, 247, 373, 374, 375}));
}

// A plain KO is no special finish: the music plays on, no finish effect, the stage keeps drawing.
TEST_F(FlowTiming, PlainFinishKeepsMusicAndStage) {
  Begin();
  KnockoutNextFight(1, 0);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  ASSERT_EQ(LogEntries("vfx").size(), 1u);
  EXPECT_EQ(LogEntries("vfx")[0].substr(0, 13), "vfx f0000003 ");
  EXPECT_TRUE(LogEntries("bgm volume").empty());
  EXPECT_EQ(LogEntries("snd 0 150").size(), 1u);
  int32_t stageDraws = 0;
  for (const auto& run : world.renderRuns) {
    if (run.second == "STAGE MAIN" && run.first >= 246 && run.first <= 375) ++stageDraws;
  }
  EXPECT_EQ(stageDraws, 130);
}

// A computer with the final entrance as character 16 that loses its first round, the match still
// open: round flag 0x8 stops the music at the finish and fades it out for good after 120 frames.
TEST_F(FlowTiming, FinalEntranceLosingItsFirstRoundStopsTheMusic) {
  Begin([](BattleSetupBuilder* b) {
    b->SetCharacterId(1, 16);
    b->SetEntranceKind(1, 2);
  });
  KnockoutNextFight(1, 0);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  EXPECT_EQ(world.battle.GetRoundJudge()->GetRoundFlags() & 0x8u, 0x8u);
  EXPECT_EQ(LogEntries("bgm volume"), (std::vector<std::string>{"bgm volume 0"}));
  EXPECT_EQ(LogEntries("bgm stop").size(), 1u);
  EXPECT_EQ(LogEntries("bgm fade"), (std::vector<std::string>{"bgm fade 0 180 1"}));
  EXPECT_TRUE(LogEntries("vfx f0000002").empty());
}

// The per-round gauges from options 26, 28, 30, 33 and 36 (gauges 1-5, maximum 400.0, current
// 123.0): 1 and 6 empty the gauge, 5 and 7 fill it, 2, 3, 4 give 1/4, 2/4, 3/4 of the maximum,
// other values leave it. From the second round on, gauge 3 takes the character's super-combo
// gauge instead, unless its option is 6 or 7.
TEST_F(FlowTiming, RoundGaugesFollowTheOptions) {
  const int32_t options[2][5] = {{3, 2, 4, 5, 1}, {6, 7, 7, 8, 0}};
  const int kOptionOf[5] = {26, 28, 30, 33, 36};
  Begin([&](BattleSetupBuilder* b) {
    for (int p = 0; p < 2; ++p) {
      for (int g = 0; g < 5; ++g) {
        b->SetGaugeWord(p, 2 * g, FixedFromInt(123));
        b->SetGaugeWord(p, 2 * g + 1, FixedFromInt(400));
        b->SetOption(p, kOptionOf[g], options[p][g]);
      }
    }
  });
  world.RunFrame();
  auto gauges = [&](int32_t player) {
    const BattlePlayerSetup* setup = world.battle.GetPlayerSetup(player);
    return std::vector<Fixed>{setup->vitality, setup->recoverableVitality, setup->superGauge,
                              setup->revengeGauge, setup->stun};
  };
  EXPECT_EQ(gauges(0), (std::vector<Fixed>{FixedFromInt(200), FixedFromInt(100), FixedFromInt(300),
                                           FixedFromInt(400), 0}));
  EXPECT_EQ(gauges(1), (std::vector<Fixed>{0, FixedFromInt(400), FixedFromInt(400), FixedFromInt(123),
                                           FixedFromInt(123)}));

  // Round 2: player 0's super-combo gauge carries over, player 1's option 7 fills it again.
  KnockoutNextFight(1);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundResult));
  world.Chara(0)->gauges[2] = FixedFromInt(250);
  world.Chara(1)->gauges[2] = FixedFromInt(50);
  ASSERT_TRUE(RunUntilPhase(kPhaseRoundStart));
  ASSERT_EQ(world.battle.GetRoundJudge()->GetRoundIndex(), 1);
  EXPECT_EQ(gauges(0)[2], FixedFromInt(250));
  EXPECT_EQ(gauges(1)[2], FixedFromInt(400));
  EXPECT_EQ(gauges(0)[0], FixedFromInt(200));
}

namespace {

// The cabinet's start buttons through the input manager, for the skip requests of a battle
// without a network input sync module.
class StartButtons {
 public:
  StartButtons() {
    SetPadSource(&source_);
    EXPECT_EQ(InitializeInputDevices(0), kOk);
    InputManager::Instance().Initialize();
  }
  // Holds start on the given pad sides (bit 0 side 0, bit 1 side 1) for the next read.
  void Hold(uint32_t sides) {
    for (int side = 0; side < 2; ++side) source_.words[side] = (sides >> side) & 1 ? 1u << 31 : 0;
    UpdateInputDevices();
    InputManager::Instance().Update();
  }

 private:
  InputWorld world_;
  FakePadSource source_;
};

constexpr uint32_t kWithoutNetSync = 0x7FF & ~(1u << 9);

}  // namespace

// Which pad a skip is read from: the single human's own pad (its pad index), both pads when no
// player is human, both humans' pads in a versus until the match has a winner, then only the
// winner's.
TEST(FlowSkip, SkipIsReadFromThePlayersPads) {
  struct Case {
    const char* what;
    int32_t kind0;
    int32_t kind1;
    int32_t padOf0;
    bool side0Skips;
    bool side1Skips;
  };
  const Case cases[] = {
      {"human on pad 0", 0, 2, 0, true, false},
      {"human on pad 1", 0, 2, 1, false, true},
      {"two computers", 2, 2, 0, true, true},
      {"human versus", 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleTestWorld caseWorld;
    caseWorld.UseModules(kWithoutNetSync);
    BattleSetupBuilder caseBuilder;
    caseWorld.FillBuilder(&caseBuilder);
    caseBuilder.SetPlayerKind(0, c.kind0);
    caseBuilder.SetPlayerKind(1, c.kind1);
    caseBuilder.SetPadIndex(0, c.padOf0);
    caseBuilder.SetPadIndex(1, 1 - c.padOf0);
    ASSERT_TRUE(caseWorld.StartBattle(&caseBuilder));
    caseWorld.RunFrame();
    ASSERT_EQ(caseWorld.battle.GetPhase(), kPhaseEntrance);
    StartButtons buttons;
    buttons.Hold(0);
    EXPECT_EQ(caseWorld.battle.IsSkipRequested(), 0);
    buttons.Hold(1);
    EXPECT_EQ(caseWorld.battle.IsSkipRequested(), c.side0Skips ? 1 : 0);
    buttons.Hold(2);
    EXPECT_EQ(caseWorld.battle.IsSkipRequested(), c.side1Skips ? 1 : 0);
  }
}

TEST_F(FlowTiming, AfterAVersusOnlyTheWinnersPadSkips) {
  world.UseModules(kWithoutNetSync);
  Begin([](BattleSetupBuilder* b) {
    b->SetPlayerKind(1, 0);
    b->SetPadIndex(0, 1);  // player 0 plays on pad 1
    b->SetPadIndex(1, 0);
  });
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(RunUntilPhase(kPhaseMatchWinner));
  ASSERT_EQ(world.battle.GetRoundJudge()->GetMatchWinner(), 0);
  StartButtons buttons;
  buttons.Hold(1);
  EXPECT_EQ(world.battle.IsSkipRequested(), 0);
  buttons.Hold(2);
  EXPECT_EQ(world.battle.IsSkipRequested(), 1);
}

// The match end opens or closes both sides' entry (side-open) by who won: a human winner keeps
// the entry open unless a versus streak reached the win limit; a computer winner opens it outside
// a LAN session. A LAN session never touches the side-open flags, also in the game over.
TEST_F(FlowTiming, HumanVersusWinUnderTheWinLimitOffersTheLoserAContinue) {
  Begin([](BattleSetupBuilder* b) { b->SetPlayerKind(1, 0); });
  world.environment.entry[1] = kEntryPlaying;
  world.environment.sideOpen[0] = world.environment.sideOpen[1] = 7;
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeKind0Won);
  EXPECT_EQ(world.environment.sideOpen[0], 1);
  EXPECT_EQ(world.environment.sideOpen[1], 1);
  EXPECT_EQ(LogEntries("offer"), (std::vector<std::string>{"offer 1"}));
  EXPECT_EQ(LogEntries("net arm").size(), 1u);
}

TEST_F(FlowTiming, HumanVersusWinReachingTheWinLimitClosesTheEntry) {
  Begin([](BattleSetupBuilder* b) {
    b->SetPlayerKind(1, 0);
    b->SetWinLimit(3);
    b->SetWinStreak(0, 2);  // the third straight win reaches the limit
  });
  world.environment.entry[1] = kEntryPlaying;
  world.environment.sideOpen[0] = world.environment.sideOpen[1] = 7;
  KnockoutNextFight(1);
  KnockoutNextFight(1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.IsWinLimitReached(), 1);
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeKind0Won);
  EXPECT_EQ(world.environment.sideOpen[0], 0);
  EXPECT_EQ(world.environment.sideOpen[1], 0);
  EXPECT_TRUE(LogEntries("offer").empty());
  EXPECT_TRUE(LogEntries("net arm").empty());
}

TEST_F(FlowTiming, ComputerWinOutsideALanSessionOpensThenClosesTheSides) {
  Begin([](BattleSetupBuilder* b) { b->SetContinueOffer(0); });
  world.environment.sideOpen[0] = world.environment.sideOpen[1] = 7;
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(RunUntilPhase(kPhaseMatchEnd));
  EXPECT_EQ(world.environment.sideOpen[0], 1);  // entry: not local, not LAN
  EXPECT_EQ(world.environment.sideOpen[1], 1);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeGameOver);
  EXPECT_EQ(world.environment.sideOpen[0], 0);  // cleared by the game over
  EXPECT_EQ(world.environment.sideOpen[1], 0);
}

TEST_F(FlowTiming, ComputerWinInALanSessionLeavesTheSidesAlone) {
  Begin([](BattleSetupBuilder* b) { b->SetContinueOffer(0); });
  world.environment.lan = 1;
  world.environment.sideOpen[0] = world.environment.sideOpen[1] = 7;
  KnockoutNextFight(0);
  KnockoutNextFight(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeGameOver);
  EXPECT_NE(std::find(world.phases.begin(), world.phases.end(), kPhaseGameOver), world.phases.end());
  EXPECT_EQ(world.environment.sideOpen[0], 7);
  EXPECT_EQ(world.environment.sideOpen[1], 7);
  EXPECT_TRUE(LogEntries("net arm").empty());  // no entry in a LAN session
}

// In a LAN session a lost human versus offers no continue: the losing side's play ends and the
// game is over, even with the continue offer on.
TEST_F(FlowTiming, LanSessionWithoutAWinnerGoesToTheGameOverWithoutAnOffer) {
  Begin([](BattleSetupBuilder* b) {
    b->SetPlayerKind(1, 0);
    b->SetRounds(1);
    b->SetRoundTime(FixedFromInt(3));
    b->SetEntranceKind(0, 0);
    b->SetEntranceKind(1, 0);
  });
  world.environment.lan = 1;
  world.environment.entry[1] = kEntryPlaying;
  world.environment.sideOpen[0] = world.environment.sideOpen[1] = 7;
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }));
  EXPECT_EQ(world.battle.GetRoundJudge()->IsDrawGame(), 1);
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeGameOver);
  EXPECT_TRUE(LogEntries("offer").empty());
  EXPECT_EQ(LogEntries("bridge ended"), (std::vector<std::string>{"bridge ended 0", "bridge ended 1"}));
  EXPECT_EQ(world.environment.sideOpen[0], 7);
  EXPECT_EQ(world.environment.sideOpen[1], 7);
}

// The pause menu: the human who fights the computer alone stops the fight with START on the
// pad; the clocks stop until the menu closes, and its choice is carried out.
TEST(BattlePause, StartDuringTheFightOpensTheMenuAndItsChoiceIsCarriedOut) {
  struct Case {
    const char* what;
    int32_t choice;
    int32_t outcome;   // once the battle has finished, or kOutcomeRunning
    bool restarts;     // the match begins again (phase 11)
  };
  const Case cases[] = {
      {"continue", kPauseChoiceContinue, kOutcomeRunning, false},
      {"restart", kPauseChoiceRestart, kOutcomeRunning, true},
      {"select", kPauseChoiceSelect, kOutcomeContinued, false},
      {"exit", kPauseChoiceExit, kOutcomeGameOver, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleTestWorld world;
    world.UseModules(kWithoutNetSync);
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetPadIndex(0, 1);  // the human plays on pad 1
    builder.SetPadIndex(1, 0);
    ASSERT_TRUE(world.StartBattle(&builder));
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    StartButtons buttons;
    buttons.Hold(1);  // the other pad's START does nothing
    world.RunFrame();
    EXPECT_EQ(world.hud.pause.open, 0);
    buttons.Hold(2);
    world.RunFrame();
    ASSERT_EQ(world.hud.pause.open, 1);
    EXPECT_EQ(world.hud.pause.player, 0);
    EXPECT_EQ(world.battle.TestHaltFlags(kHaltPause), kHaltPause);
    buttons.Hold(0);
    const Fixed stopped = world.battle.GetClock();
    for (int32_t i = 0; i < 10; ++i) world.RunFrame();
    EXPECT_EQ(world.battle.GetClock(), stopped);
    EXPECT_EQ(world.battle.IsFighting(), 1);
    const size_t phasesBefore = world.phases.size();
    world.hud.pause.Choose(c.choice);
    world.RunFrame();
    EXPECT_EQ(world.battle.TestHaltFlags(kHaltPause), 0u);
    EXPECT_EQ(world.battle.GetOutcome(), c.outcome);
    EXPECT_EQ(world.battle.IsFinished(), c.outcome != kOutcomeRunning ? 1 : 0);
    if (c.outcome == kOutcomeRunning) {
      for (int32_t i = 0; i < 5; ++i) world.RunFrame();
      EXPECT_NE(world.battle.GetClock(), stopped);
    }
    if (c.restarts) {
      ASSERT_TRUE(world.RunUntil([&] {
        return std::find(world.phases.begin(), world.phases.end(), kPhaseMatchRestart) != world.phases.end();
      }, 200));
    } else if (c.outcome == kOutcomeRunning) {
      EXPECT_EQ(world.phases.size(), phasesBefore);  // the fight goes on
    }
  }
}

// Nobody pauses a battle between two humans (the opponent did not ask for it), a LAN battle,
// a battle of computers, or outside the fight.
TEST(BattlePause, StartDoesNotPauseAVersusALanBattleOrTheComputersFight) {
  struct Case {
    const char* what;
    int32_t kind0;
    int32_t kind1;
    int32_t lan;
  };
  const Case cases[] = {
      {"two humans", 0, 0, 0},
      {"two computers", 2, 2, 0},
      {"LAN session", 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleTestWorld world;
    world.UseModules(kWithoutNetSync);
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetPlayerKind(0, c.kind0);
    builder.SetPlayerKind(1, c.kind1);
    world.environment.lan = c.lan;
    ASSERT_TRUE(world.StartBattle(&builder));
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
    StartButtons buttons;
    buttons.Hold(3);
    world.RunFrame();
    EXPECT_EQ(world.hud.pause.open, 0);
    EXPECT_EQ(world.battle.TestHaltFlags(kHaltPause), 0u);
  }
  BattleTestWorld world;
  world.UseModules(kWithoutNetSync);
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.RunFrame();
  ASSERT_EQ(world.battle.GetPhase(), kPhaseEntrance);
  StartButtons buttons;
  buttons.Hold(1);
  world.RunFrame();
  EXPECT_EQ(world.hud.pause.open, 0);
}
