/*
 * Exercises the battle system's per-frame services inside a running test battle: each player's
 * time step under slow motion, freeze, game speed and round end; the screen-edge push and scroll
 * hold; the base height; the order players are processed in; the music layer; the predraw flags
 * and shader matrices; and the effect factors and camera distance. FrameFixture fills a builder
 * from the test world, lets a test change it, starts the battle and runs frames until it is
 * fighting. Steps are fixed-point values read through Step, where kFixedOne is full speed and
 * 0x8000 is half.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BattleTestWorld.h"
#include "graphics/render/Renderer.h"

namespace {

class FrameFixture : public ::testing::Test {
 protected:
  // The optional adjust callback sees the builder after the test world has filled it and before
  // the battle starts, so a test can change one setting such as round time or an option.
  void Fight(const std::function<void(BattleSetupBuilder*)>& adjust = nullptr) {
    world.FillBuilder(&builder);
    if (adjust) adjust(&builder);
    ASSERT_TRUE(world.StartBattle(&builder));
    ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  }
  // Player -1 asks for the step that is not tied to either player; the tests expect it to follow
  // the slowest scale in force, or zero while anyone is stopped.
  Fixed Step(int32_t player) {
    Fixed step;
    world.battle.GetPlayerFrameStep(&step, player);
    return step;
  }

  BattleTestWorld world;
  BattleSetupBuilder builder;
};

}  // namespace

TEST_F(FrameFixture, SlowMotionKeepsTheNamedPlayersSpeed) {
  Fight();
  BattleSystem& battle = world.battle;
  // Returns 1 when the slow motion starts; the slowed player's own step stays at one (ratio 0.5 /
  // 0.5), while player 1 and the common step run at half.
  EXPECT_EQ(battle.SetPlayerSlowMotion(0, 60, 30), 1);
  EXPECT_EQ(Step(0), kFixedOne);  // r0 = 0.5 / 0.5
  EXPECT_EQ(Step(1), 0x8000);     // r1 = 0.5 / 1.0
  EXPECT_EQ(Step(-1), 0x8000);
  // A second request for a player who is already slowed returns 0 and changes nothing.
  EXPECT_EQ(battle.SetPlayerSlowMotion(0, 10, 10), 0);  // already slowed
  EXPECT_EQ(battle.IsAnySlowMotion(), 1);
  EXPECT_EQ(battle.IsPlayerSlowMotion(0), 1);
  EXPECT_EQ(battle.IsPlayerSlowMotion(1), 0);
  for (int i = 0; i < 60; ++i) world.RunFrame();
  Fixed progress;
  battle.GetSlowMotionProgress(&progress);
  // Progress rises by 1092 per frame: after 60 frames it is 65520, and the next frame stops it at
  // kFixedOne (65536) rather than going past.
  EXPECT_EQ(progress, 60 * 1092);  // 1 / 60 per frame
  world.RunFrame();
  battle.GetSlowMotionProgress(&progress);
  EXPECT_EQ(progress, kFixedOne);
  EXPECT_FLOAT_EQ(world.dimLevel, 1.0f);  // the stage darkens while anyone is slowed

  // Player 1 slowed as well, to the same scale: everyone runs at 0.5, both ratios 1.0.
  EXPECT_EQ(battle.SetPlayerSlowMotion(1, 10, 5), 1);
  EXPECT_EQ(Step(0), kFixedOne);
  EXPECT_EQ(Step(1), kFixedOne);
  EXPECT_EQ(Step(-1), 0x8000);
  EXPECT_EQ(battle.EndPlayerSlowMotion(0), 1);
  // Player 1 is still slowed, so the common step stays at half, and player 0, now at normal scale,
  // runs at half of player 1's rate relative to the slowed world.
  EXPECT_EQ(Step(-1), 0x8000);  // c = min(1.0, s1)
  EXPECT_EQ(Step(0), kFixedOne / 2);
  // Ending a slow motion that is not running returns 0.
  EXPECT_EQ(battle.EndPlayerSlowMotion(0), 0);
  EXPECT_EQ(battle.EndPlayerSlowMotion(1), 1);
  EXPECT_EQ(Step(0), kFixedOne);
  EXPECT_EQ(Step(1), kFixedOne);
  EXPECT_EQ(Step(-1), kFixedOne);
  battle.GetSlowMotionProgress(&progress);
  EXPECT_EQ(progress, 0);
  // The dimming fades by 3276 per frame: 20 frames give 65520, short of 65536, so 21 are needed to
  // reach 0.
  for (int i = 0; i < 21; ++i) world.RunFrame();  // 3276 / 65536 per frame
  EXPECT_FLOAT_EQ(world.dimLevel, 0.0f);
}

// A slow motion with zero frames stops everyone but the named player, whose step stays at one.
TEST_F(FrameFixture, SlowMotionWithoutFramesStopsTheOthers) {
  Fight();
  EXPECT_EQ(world.battle.SetPlayerSlowMotion(1, 0, 30), 1);
  EXPECT_EQ(Step(1), kFixedOne);
  EXPECT_EQ(Step(0), 0);
  EXPECT_EQ(Step(-1), 0);
  // Frames and scale are read as 16-bit values.
  EXPECT_EQ(world.battle.EndPlayerSlowMotion(1), 1);
  // 0x10000 + 4 keeps only its low 16 bits, so this is a slow motion of 4 frames, and player 1
  // runs at half.
  EXPECT_EQ(world.battle.SetPlayerSlowMotion(0, 0x10000 + 4, 2), 1);
  EXPECT_EQ(Step(1), 0x8000);
  // Player 2 does not exist, so the request is refused with 0.
  EXPECT_EQ(world.battle.SetPlayerSlowMotion(2, 4, 2), 0);
}

// A freeze stops every player's step while the battle clock still gains kFixedOne each frame, and
// it turns on a focus whose near and far distances come from the camera.
TEST_F(FrameFixture, FreezeStopsPlayerTimeAndFocusesOnTheCamera) {
  Fight();
  world.battle.BeginFreeze(1);
  EXPECT_EQ(world.battle.IsFrozen(), 1);
  EXPECT_EQ(Step(0), 0);
  EXPECT_EQ(Step(-1), 0);
  const BattleFocus* focus = world.battle.GetFocus();
  EXPECT_EQ(focus->on, 1);
  EXPECT_FLOAT_EQ(focus->nearDistance, 3.0f);  // eye and interest 4 apart
  EXPECT_FLOAT_EQ(focus->farDistance, 5.0f);
  const Fixed clock = world.battle.GetClock();
  world.RunFrame();
  EXPECT_EQ(world.battle.GetClock(), clock + kFixedOne);  // the clock runs on
  world.battle.EndFreeze();
  EXPECT_EQ(Step(0), kFixedOne);
  // The pointer from GetFocus still shows the current state after EndFreeze: focus off and the far
  // distance back at 20.
  EXPECT_EQ(focus->on, 0);
  EXPECT_FLOAT_EQ(focus->farDistance, 20.0f);
}

// Game speed 0.8125 scales the players' time in phases 1 to 3 only; the flow counts frames.
TEST_F(FrameFixture, GameSpeedScalesPlayerTimeWhileTheRoundRuns) {
  world.FillBuilder(&builder);
  builder.SetGameSpeedIndex(0);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.RunFrame();
  // During the entrance phase the game speed is not applied yet, so the step is still one.
  ASSERT_EQ(world.battle.GetPhase(), kPhaseEntrance);
  EXPECT_EQ(Step(0), kFixedOne);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  EXPECT_EQ(world.Frame(), 247);  // the same frame as at full speed
  EXPECT_EQ(Step(0), 0xd000);
  EXPECT_FLOAT_EQ(world.battle.GetScaledFrameStepF(), 0.8125f);
  Fixed base;
  world.battle.GetFrameStep(&base);
  EXPECT_EQ(base, kFixedOne);
  EXPECT_FLOAT_EQ(world.battle.GetFrameStepF(), 1.0f);
}

// The round end stops the players' time (not the clock), then lets it run at a quarter.
TEST_F(FrameFixture, RoundEndSlowsPlayerTime) {
  Fight();
  world.Chara(1)->Knockout(0);
  world.RunFrame();
  ASSERT_EQ(world.battle.GetPhase(), kPhaseRoundEnd);
  for (int i = 0; i < 4; ++i) world.RunFrame();
  EXPECT_EQ(world.battle.GetRoundEndTimeFactor(), 0);
  EXPECT_EQ(Step(0), 0);
  const Fixed clock = world.battle.GetClock();
  const float counter = world.battle.GetFrameCounter();
  world.RunFrame();
  EXPECT_EQ(world.battle.GetClock(), clock + kFixedOne);
  EXPECT_EQ(world.battle.GetRoundEndTimeFactor(), 0x4000);
  // The frame counter follows the quarter speed: it gains 0.25 in that frame, not 1.
  EXPECT_FLOAT_EQ(world.battle.GetFrameCounter(), counter + 0.25f);
  for (int i = 0; i < 120; ++i) world.RunFrame();
  EXPECT_EQ(world.battle.GetRoundEndTimeFactor(), kFixedOne);
}

// A focus pushed to x = -3 drags the base position toward it at most 0.0625 per frame; the
// previous base position keeps the value from before the frame.
TEST_F(FrameFixture, ScreenEdgePushAndScrollHold) {
  Fight();
  world.Chara(0)->focus.x = -3.0f;
  world.RunFrame();
  const float x = world.battle.GetBasePosition()->x;
  EXPECT_FLOAT_EQ(x, -0.0625f);  // at most 0.0625 per frame
  EXPECT_FLOAT_EQ(world.battle.GetCameraCentre()->x, -0.0625f);
  EXPECT_FLOAT_EQ(world.battle.GetPreviousBasePosition()->x, 0.0f);
  // Hold flag 1 freezes the horizontal scroll for the next frame only; it has to be set again for
  // every frame it should hold.
  world.battle.SetScrollHoldFlags(1);
  world.RunFrame();
  EXPECT_FLOAT_EQ(world.battle.GetBasePosition()->x, x);  // held for one frame
  world.RunFrame();
  EXPECT_FLOAT_EQ(world.battle.GetBasePosition()->x, x - 0.0625f);
  // An exempt character lifts the speed limit.
  world.Chara(1)->pushExempt = 1;
  world.RunFrame();
  EXPECT_LT(world.battle.GetBasePosition()->x, x - 0.5f);
  for (int i = 0; i < 200; ++i) world.RunFrame();
  EXPECT_GE(world.battle.GetBasePosition()->x, -5.375f);  // the scroll limit
}

// The base height is the focus height lowered as the characters' reference points spread: 2 apart
// lowers nothing, 6 apart halves it from 2.0 to 1.0; flag 1 is set before each frame so the
// horizontal scroll does not move.
TEST_F(FrameFixture, SpreadLowersTheBaseHeight) {
  Fight();
  for (int p = 0; p < 2; ++p) {
    TestCharacter* c = world.Chara(p);
    c->focus = {p == 0 ? -1.0f : 1.0f, 2.0f, 0.0f, 1.0f};
    c->points[kPointReference] = c->focus;
  }
  world.battle.SetScrollHoldFlags(1);
  world.RunFrame();
  EXPECT_FLOAT_EQ(world.battle.GetBasePosition()->y, 2.0f);  // 2.0 apart: nothing lowered
  world.Chara(0)->points[kPointReference].x = -3.0f;
  world.Chara(1)->points[kPointReference].x = 3.0f;
  world.battle.SetScrollHoldFlags(1);
  world.RunFrame();
  EXPECT_FLOAT_EQ(world.battle.GetBasePosition()->y, 1.0f);  // 6.0 apart: A = 5.0, half height
  EXPECT_FLOAT_EQ(world.battle.GetCameraCentre()->y, 2.0f);  // the focus points are 2.0 apart
  // Hold flag 2 keeps the base height, so lowering character 0's focus to 0 leaves it at 1.0.
  world.battle.SetScrollHoldFlags(2);
  world.Chara(0)->focus.y = 0.0f;
  world.RunFrame();
  EXPECT_FLOAT_EQ(world.battle.GetBasePosition()->y, 1.0f);  // height held
}

// Without an exempt player the processing order swaps each frame; with player 1 exempt, player 0
// goes first in every frame.
TEST_F(FrameFixture, ProcessingOrderTurnsAndSkipsAnExemptPlayer) {
  Fight();
  const int32_t first = world.battle.GetOrderedPlayerIndex(0);
  world.RunFrame();
  EXPECT_EQ(world.battle.GetOrderedPlayerIndex(0), 1 - first);
  EXPECT_EQ(world.battle.GetOrderedPlayerIndex(1), first);
  world.Chara(1)->pushExempt = 1;
  for (int i = 0; i < 3; ++i) {
    world.RunFrame();
    EXPECT_EQ(world.battle.GetOrderedPlayerIndex(0), 0);
  }
}

// Each case sets both revenge gauges, player 0's recoverable gauge and player 1's state word, runs
// one frame and reads the music layer the battle chose.
TEST_F(FrameFixture, MusicState) {
  Fight();
  TestCharacter* a = world.Chara(0);
  TestCharacter* b = world.Chara(1);
  const struct {
    Fixed revenge[2];
    Fixed recoverable0;
    uint32_t stateWord1;
    int32_t layer;
  } cases[] = {
      {{0, 0}, kFixedOne, 0, 0},
      {{0x8000, 0x8000}, kFixedOne, 0, 1},   // every revenge gauge half full
      {{0x8000, 0x4000}, kFixedOne, 0x40, 1},  // a move with state bit 0x40
      {{0x8000, 0x8000}, 9830, 0, 2},        // danger at 0.15
      {{0x8000, 0x8000}, 9831, 0, 1},
      {{0, 0}, 9830, 0x40, 1},
  };
  for (const auto& c : cases) {
    for (int p = 0; p < 2; ++p) {
      // Maxima of kFixedOne make each gauge value its own fraction, so 0x8000 is half full.
      world.Chara(p)->maxima[3] = kFixedOne;
      world.Chara(p)->gauges[3] = c.revenge[p];
    }
    a->maxima[1] = kFixedOne;
    a->gauges[1] = c.recoverable0;
    b->stateWord = c.stateWord1;
    world.RunFrame();
    EXPECT_EQ(world.musicLayer, c.layer) << c.recoverable0 << " " << c.stateWord1;
  }
}

TEST_F(FrameFixture, MusicStateInTheLastFifteenSecondsAndOutsideTheRound) {
  // A 16-second round: layer 0 at the start, layer 2 once 60 more frames have passed, and 0 again
  // in the round result phase.
  Fight([](BattleSetupBuilder* b) { b->SetRoundTime(FixedFromInt(16)); });
  world.RunFrame();
  EXPECT_EQ(world.musicLayer, 0);
  for (int i = 0; i < 60; ++i) world.RunFrame();
  EXPECT_EQ(world.musicLayer, 2);
  world.Chara(1)->Knockout(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetPhase() == kPhaseRoundResult; }));
  world.RunFrame();
  EXPECT_EQ(world.musicLayer, 0);
}

TEST_F(FrameFixture, PredrawPassesTheFeatureFlags) {
  // Option 41 is set to 1 for player 1; the test expects both characters to see optionFlag 1 and
  // the frame to draw with mask 15 and effects visible.
  Fight([](BattleSetupBuilder* b) { b->SetOption(1, 41, 1); });
  world.RunFrame();
  EXPECT_EQ(world.drawMask, 15);
  EXPECT_EQ(world.vfxVisible, -1);
  EXPECT_EQ(world.Chara(0)->optionFlag, 1);
  EXPECT_EQ(world.Chara(1)->optionFlag, 1);
  // A character clears player 0's bit, the stage bit and the effect bit for a frame.
  world.Chara(1)->featureMask = ~(1u | kStateFlagStageDrawn | kStateFlagVfxVisible);
  world.RunFrame();
  EXPECT_EQ(world.Chara(0)->optionFlag, 0);
  EXPECT_EQ(world.Chara(1)->optionFlag, 1);
  EXPECT_EQ(world.drawMask, 0);
  EXPECT_EQ(world.vfxVisible, 0);
  EXPECT_EQ(world.battle.TestStateFlags(kStateFlagStageDrawn), 0u);
  world.Chara(1)->featureMask = 0xFFFFFFFFu;
  world.RunFrame();  // "SYS MAIN" sets the bits again
  EXPECT_EQ(world.drawMask, 15);
  // The camera's matrices reach the global shader parameters, both copies.
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  EXPECT_EQ(params.view.m[0][0], 2.0f);
  EXPECT_EQ(params.previousView.m[1][1], 2.0f);
  EXPECT_EQ(params.projection.m[3][2], 7.0f);
  EXPECT_EQ(params.previousProjection.m[3][2], 7.0f);
  EXPECT_EQ(params.world.m[3][3], 1.0f);
  EXPECT_EQ(params.matrixDirty & 0x13u, 0x13u);
}

// Effect level is factor A times factor B, each clamped to 0..1: A set to 2 reads back 1, B set to
// -1 gives level 0, and 0.4 x 0.25 gives 0.1.
TEST_F(FrameFixture, EffectFactorsAndCameraDistance) {
  Fight();
  BattleSystem& battle = world.battle;
  EXPECT_FLOAT_EQ(battle.GetEffectLevel(), 0.5f);
  EXPECT_EQ(battle.IsEffectFactorAHigh(), 1);
  battle.SetEffectFactorA(2.0f);
  EXPECT_FLOAT_EQ(battle.GetEffectFactorA(), 1.0f);
  battle.SetEffectFactorB(-1.0f);
  EXPECT_FLOAT_EQ(battle.GetEffectLevel(), 0.0f);
  battle.SetEffectFactorB(0.25f);
  battle.SetEffectFactorA(0.4f);
  EXPECT_FLOAT_EQ(battle.GetEffectLevel(), 0.1f);
  EXPECT_EQ(battle.IsEffectFactorAHigh(), 0);

  // Camera distance is taken from the nearest visible character's point to the eye at z -4: 3 + 4
  // = 7, then 5 + 4 = 9 with character 0 hidden, and 1000 when neither is visible.
  world.Chara(0)->points[kPointCameraDistance] = {0.0f, 1.0f, 3.0f, 1.0f};
  world.Chara(1)->points[kPointCameraDistance] = {0.0f, 1.0f, 5.0f, 1.0f};
  EXPECT_FLOAT_EQ(battle.GetCameraDistance(), 7.0f);  // eye at z -4
  world.Chara(0)->invisible = 1;
  EXPECT_FLOAT_EQ(battle.GetCameraDistance(), 9.0f);
  world.Chara(1)->invisible = 1;
  EXPECT_FLOAT_EQ(battle.GetCameraDistance(), 1000.0f);
}

TEST(BattleFrameServices, WithoutCharactersTheCameraDistanceIsTheCameras) {
  BattleTestWorld world;
  // The module mask leaves out bit 0, so the battle runs without characters and the distance falls
  // back to the camera's own 4.0.
  world.UseModules(0x7FF & ~1u);
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  EXPECT_FLOAT_EQ(world.battle.GetCameraDistance(), 4.0f);
  // Without characters every wait passes and the whole match runs to its time-outs.
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  EXPECT_EQ(world.battle.GetCharacter(0), nullptr);
}
