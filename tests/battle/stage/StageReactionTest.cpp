// Stage reactions: weighted choices drawn from the set's own generator, a spectator cheering at
// a blow near it and idling again when the cheer ends, knock-downs interrupting within their
// radius, the knockout cheer after a random delay held while the round stays over, and the
// Reaction library from stage scripts.
#include <gtest/gtest.h>

#include <string>

#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StageReactionSet.h"
#include "battle/stage/StageSignalList.h"
#include "battle/stage/StageTexturePool.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/StageModels.h"

namespace {

// Motion indexes in the spectator model: SetUp asserts that the motion named "Cheer" is index 1,
// so the index constants and the model must change together.
constexpr int32_t kIdleMotion = 0;
constexpr int32_t kCheerMotion = 1;
constexpr float kCheerLast = 47;  // 48 frames

// Gives one stage object a fixed world: identity base matrices, a frame step of 1 and reaction
// inputs built from the public signals list and roundFinished flag. Tests drive reactions only by
// filling signals and flipping roundFinished.
class ReactionWorld : public StageObjectWorld {
 public:
  ReactionWorld() { Mat44Identity(identity_); }
  const Mat44& BaseMatrix() override { return identity_; }
  const Mat44& InverseBaseMatrix() override { return identity_; }
  uint32_t DrawMask() override { return 15; }
  float FrameStep() override { return 1.0f; }
  bool LookTarget(Vec4* out) override {
    *out = Vec4{0, 1, -5, 1};
    return true;
  }
  bool CameraEyeInterest(Vec4*, Vec4*) override { return false; }
  Vec4 BattleBasePosition() override { return Vec4{0, 0, 0, 1}; }
  StageTexturePool* TexturePool() override { return &pool_; }
  // Built again on every call, so signals added and roundFinished changed between updates are seen
  // by the next update.
  StageReactionInputs ReactionInputs() override {
    StageReactionInputs in;
    in.signals = &signals;
    in.roundFinished = roundFinished;
    in.frameStep = 1.0f;
    return in;
  }

  StageSignalList signals;
  int32_t roundFinished = 0;

 private:
  Mat44 identity_;
  StageTexturePool pool_;
};

class StageReactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model and motion bytes are members, not locals, so they stay alive for the whole test
    // after their pointers and sizes are handed to the object.
    emo_ = datagen::WriteEmo(datagen::StageSpectatorModel());
    ema_ = datagen::WriteEma(datagen::StageSpectatorMotion());
    object_.SetModelData(emo_.data(), static_cast<uint32_t>(emo_.size()));
    object_.SetMotionData(ema_.data(), static_cast<uint32_t>(ema_.size()));
    object_.Create();
    ASSERT_NE(object_.GetMotion(), nullptr);
    ASSERT_EQ(object_.FindAnimation("Cheer"), kCheerMotion);
    // Starts on idle at frame 0; the OR keeps whatever attributes Create already set.
    object_.SetMotionIndex(kIdleMotion, 0);
    object_.SetAttributes(object_.GetAttributes() | kObjUpdate);
  }
  // Idle for IDLE; the cheer for KO, BLOW, BOUND_S and BOUND_L.
  StageReactionSet* GiveReactions() {
    // Only the first five entries are given; the rest of the array is zero, and a zero count
    // yields no list (see CountsGiveListsWithDefaultRadii). So every reaction after BOUND_L is
    // absent here.
    const int8_t counts[kReactionCount] = {1, 1, 1, 1, 1};
    auto* set = new StageReactionSet(counts, 77);
    // A lone choice of weight 1, so Choose always picks it whatever the random draw.
    set->List(kReactionIdle)->choices[0] = {1, kIdleMotion, 0, 0, 1};
    for (int32_t r : {kReactionKo, kReactionBlow, kReactionBoundSmall, kReactionBoundLarge}) {
      set->List(r)->choices[0] = {1, kCheerMotion, 0, 0, 1};
    }
    object_.SetReactionSet(set);
    return set;
  }
  // Only kind and position are filled in; whether the object reacts is decided by the reaction
  // list's own radius.
  void Signal(int32_t kind, float x, float z) {
    StageSignal* s = world_.signals.Add();
    s->kind = kind;
    s->position = Vec4{x, 0, z, 1};
  }
  // One stage frame: the object's update, then the signals are gone.
  void Frame() {
    object_.Update();
    world_.signals.Clear();
  }

  ReactionWorld world_;
  datagen::Bytes emo_;
  datagen::Bytes ema_;
  StageObject object_{&world_, 5};
};

TEST(StageReactionChoice, WeightsDecideAtTheBoundary) {
  // Seeds whose first NextFloat is 0, exactly 0.25 and the next value above 0.25: with weights
  // 1 and 3, r x 4 = 0 and 1 take the first choice, anything above 1 the second.
  const struct {
    uint32_t seed;
    int32_t motion;
    int32_t chosen;
  } cases[] = {{0x25d60fe5u, 10, 0}, {0x65d60fe5u, 10, 0}, {0x268799e5u, 20, 1}};
  for (const auto& c : cases) {
    // The second choice's weight of 3 gives a total of 4, the factor in the comment above; chosen
    // records the index taken.
    StageReactionChoiceList list(2, 3.0f);
    list.choices[0].weight = 1;
    list.choices[0].motion = 10;
    list.choices[1].weight = 3;
    list.choices[1].motion = 20;
    Random random(c.seed);
    EXPECT_EQ(list.Choose(random), c.motion) << std::hex << c.seed;
    EXPECT_EQ(list.chosen, c.chosen);
  }
}

TEST(StageReactionChoice, ZeroWeightsChooseNothing) {
  // A fresh list starts enabled, with every motion at -1 and neckControl at 1.
  StageReactionChoiceList list(3, -1.0f);
  EXPECT_EQ(list.enabled, 1);
  EXPECT_EQ(list.choices[0].motion, -1);
  EXPECT_EQ(list.choices[0].neckControl, 1);
  Random random(1);
  EXPECT_EQ(list.Choose(random), -1);  // all weights 0
  EXPECT_EQ(list.chosen, -1);
  list.choices[2].weight = 2;
  list.choices[2].motion = 4;
  // Twenty draws in a row all land on index 2, so the zero-weight choices 0 and 1 are skipped
  // whatever the random value.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list.Choose(random), 4);  // weight 0 is never taken
  EXPECT_EQ(list.chosen, 2);
  StageReactionChoiceList empty(0, 1.0f);
  EXPECT_EQ(empty.Choose(random), -1);
}

// Reaction kinds are numbered in order from IDLE = 0 to BOOING = 10; unknown, empty or null names
// give -1.
TEST(StageReactionKind, NamesWithoutRegardToCase) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {{"IDLE", 0}, {"ko", 1}, {"Blow", 2}, {"BOUND_S", 3}, {"bound_l", 4}, {"TORNADO", 5},
               {"FLARE", 6}, {"INVOKE_UC", 7}, {"invoke_sc", 8}, {"COMBO", 9}, {"booing", 10},
               {"JUMP", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(StageReactionKindFromName(c.name), c.kind) << (c.name ? c.name : "null");
}

TEST(StageReactionSetTest, CountsGiveListsWithDefaultRadii) {
  // A count of zero (KO) or below zero (BOOING, -3) gives no list, and ids outside 0..10 give none
  // either.
  const int8_t counts[kReactionCount] = {2, 0, 1, 1, 1, 1, 1, 1, 1, 1, -3};
  StageReactionSet set(counts, 1);
  EXPECT_EQ(set.GetCurrent(), kReactionIdle);
  EXPECT_EQ(set.GetBaseNode(), 0);
  ASSERT_NE(set.List(kReactionIdle), nullptr);
  EXPECT_EQ(set.List(kReactionIdle)->count, 2);
  EXPECT_EQ(set.List(kReactionKo), nullptr);
  EXPECT_EQ(set.List(kReactionBooing), nullptr);
  EXPECT_EQ(set.List(11), nullptr);
  EXPECT_EQ(set.List(-1), nullptr);
  // Default radii by reaction id: BLOW 3, BOUND_S 3.5, BOUND_L 8, TORNADO 5, FLARE 6, and -1 for
  // the last three. The first two entries are never read by the loop.
  const float radii[] = {0, 0, 3.0f, 3.5f, 8.0f, 5.0f, 6.0f, -1, -1, -1};
  for (int32_t r = kReactionBlow; r <= kReactionCombo; ++r) EXPECT_EQ(set.List(r)->radius, radii[r]) << r;
  set.Select(kReactionKo);  // no list: unchanged
  EXPECT_EQ(set.GetCurrent(), kReactionIdle);
  set.Select(kReactionBlow);
  EXPECT_EQ(set.GetCurrent(), kReactionBlow);
}

TEST_F(StageReactionTest, ABlowNearbyCheersAndTheCrowdIdlesAfterwards) {
  StageReactionSet* set = GiveReactions();
  Signal(kSignalBlow, 3.5f, 0);  // beyond the radius of 3
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  EXPECT_EQ(object_.GetMotionIndex(), kIdleMotion);
  // The object is not moved from its start, so this point at (1, 0, 2) lies √5 ≈ 2.24 away, inside
  // the radius of 3. The first blow, at 3.5, lies outside it.
  Signal(kSignalBlow, 1.0f, 2.0f);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionBlow);
  EXPECT_EQ(object_.GetMotionIndex(), kCheerMotion);
  // The cheer starts at frame 0 and is advanced by the frame step of 1 in the same update, so
  // frame 1 is seen.
  EXPECT_EQ(object_.GetMotionFrame(), 1.0f);
  // The cheer plays to its last frame, then the next update goes back to idling.
  for (int i = 1; i < static_cast<int>(kCheerLast); ++i) Frame();
  EXPECT_EQ(object_.GetMotionFrame(), kCheerLast);
  EXPECT_EQ(set->GetCurrent(), kReactionBlow);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  EXPECT_EQ(object_.GetMotionIndex(), kIdleMotion);
}

TEST_F(StageReactionTest, HeavyKnockDownsInterruptWithinTheirRadius) {
  const struct {
    int32_t kind;
    float distance;
    int32_t expected;
  } cases[] = {
      {kSignalBoundLarge, 7.9f, kReactionBoundLarge},
      {kSignalBoundLarge, 8.1f, kReactionBlow},
      {kSignalBoundSmall, 3.4f, kReactionBoundSmall},
      {kSignalBoundSmall, 3.6f, kReactionBlow},
      {kSignalBlow, 1.0f, kReactionBlow},  // the same reaction keeps playing
      {kSignalDamage, 0.0f, kReactionBlow},
  };
  for (const auto& c : cases) {
    // Each case gets a new reaction set, but the object keeps the motion left by the previous
    // case.
    StageReactionSet* set = GiveReactions();
    Signal(kSignalBlow, 0, 1);
    Frame();
    ASSERT_EQ(set->GetCurrent(), kReactionBlow);
    Signal(c.kind, 0, c.distance);
    Frame();
    EXPECT_EQ(set->GetCurrent(), c.expected) << c.kind << " at " << c.distance;
  }
}

TEST_F(StageReactionTest, TheKnockoutCheerStartsLateAndHoldsWhileTheRoundIsOver) {
  StageReactionSet* set = GiveReactions();
  set->List(kReactionKo)->choices[0].loopStart = 12;
  set->List(kReactionKo)->choices[0].loopEnd = 36;
  // With the round over, the first update only schedules KO as pending with a random delay below
  // 30 frames; the cheer starts once that delay runs out.
  world_.roundFinished = 1;
  Frame();
  EXPECT_EQ(set->GetPending(), kReactionKo);
  EXPECT_LT(set->GetPendingDelay(), 30.0f);
  int frames = 1;
  while (set->GetCurrent() == kReactionIdle && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_LE(frames, 30);
  EXPECT_EQ(set->GetCurrent(), kReactionKo);
  EXPECT_EQ(set->GetPending(), 0);
  // Without the loop points the cheer would pass frame 47 and go back to idle well before 300
  // frames. Looping from 36 back to 12 keeps KO playing, and the frame never goes above 37.
  for (int i = 0; i < 300; ++i) {
    Frame();
    ASSERT_EQ(set->GetCurrent(), kReactionKo);
    ASSERT_EQ(object_.GetMotionIndex(), kCheerMotion);
    ASSERT_LE(object_.GetMotionFrame(), 37.0f);  // jumps back from 36 to 12
  }
  // Once the round is no longer over, a single update ends the held cheer.
  world_.roundFinished = 0;
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  EXPECT_EQ(object_.GetMotionIndex(), kIdleMotion);
}

// Three gates are checked in turn: the list's own enabled flag, the object-wide enable set by
// SetReactionsEnabled, and a radius of -1, which accepts a blow at any distance.
TEST_F(StageReactionTest, DisabledListsAndTheEnableWordStopReactions) {
  StageReactionSet* set = GiveReactions();
  set->List(kReactionBlow)->enabled = 0;
  Signal(kSignalBlow, 0, 1);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  set->List(kReactionBlow)->enabled = 1;
  object_.SetReactionsEnabled(0);
  Signal(kSignalBlow, 0, 1);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  object_.SetReactionsEnabled(1);
  set->List(kReactionBlow)->radius = -1;  // any distance
  Signal(kSignalBlow, 100, 100);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionBlow);
}

// With every weight at zero the reaction still switches to BLOW, but no motion is chosen, so both
// the object's motion index and chosen are -1.
TEST_F(StageReactionTest, AnAllZeroListLeavesTheObjectWithoutMotion) {
  StageReactionSet* set = GiveReactions();
  set->List(kReactionBlow)->choices[0].weight = 0;
  Signal(kSignalBlow, 0, 1);
  Frame();
  EXPECT_EQ(set->GetCurrent(), kReactionBlow);
  EXPECT_EQ(object_.GetMotionIndex(), -1);
  EXPECT_EQ(set->List(kReactionBlow)->chosen, -1);
}

using stagetest::Text;

class ReactionLibraryTest : public ::testing::Test {
 protected:
  // Scripts allocate from the script heap, so it is installed before any load. In TearDown it is
  // removed only after Unload has freed the stage.
  void SetUp() override { SetScriptHeap(&ScriptTestHeap()); }
  void TearDown() override {
    stage_.Unload();
    SetScriptHeap(nullptr);
  }
  void Load(const datagen::Bytes& pack) {
    // Copied into a member because files.pack points at these bytes for as long as the stage is
    // loaded.
    pack_ = pack;
    StageFiles files;
    // Clear zeroes the other file fields, so only the pack is given to the stage.
    files.Clear();
    files.pack = pack_.data();
    files.packSize = static_cast<int32_t>(pack_.size());
    stage_.LoadFiles(files, 0);
  }

  datagen::Bytes pack_;
  StageManager stage_;
};

TEST_F(ReactionLibraryTest, ScriptsBuildAndTuneReactionSets) {
  datagen::EmbWriter writer;
  // The script creates lists of 2 IDLE, 0 KO and 1 BLOW choice. It then tunes them, including
  // calls on a missing choice index and on the absent KO list. The final assignment to done shows
  // the script runs to its end despite those calls and the nil object.
  writer.Add("setup0.lua", Text(
      "local o = Object.NewObject('statue')\n"
      "assert(Reaction.GetReaction(o) == -1)\n"
      "assert(Reaction.GetReaction(nil) == -1)\n"
      "Reaction.Create(o, 2, 0, 1)\n"
      "assert(Reaction.GetReaction(o) == 0)\n"
      "Reaction.SetParam(o, 'IDLE', 0, 1.5, 3)\n"
      "Reaction.SetParam(o, 0, 1, 2, 'Missing')\n"
      "Reaction.SetParam(o, 'IDLE', 2, 9, 9)\n"
      "Reaction.SetParam(o, 'KO', 0, 9, 9)\n"
      "Reaction.SetLoopFrames(o, 'blow', 0, 4, 20)\n"
      "Reaction.SetNeckControl(o, 2, 0, nil)\n"
      "Reaction.SetRadius(o, 'BLOW', -2)\n"
      "Reaction.SetEnableAction(o, 'IDLE', nil)\n"
      "Reaction.SetEnableAction(o, 0, false)\n"
      "Reaction.SetEnableAction(o, 'BLOW', false)\n"
      "Reaction.SetReaction(o, 'KO')\n"
      "assert(Reaction.GetReaction(o) == 0)\n"
      "Reaction.SetReaction(o, 'Blow')\n"
      "assert(Reaction.GetReaction(o) == 2)\n"
      "Reaction.SetBase(o, 4)\n"
      "Reaction.SetEnable(o, false)\n"
      "assert(Reaction.ToId('booing') == 10)\n"
      "assert(Reaction.ToId('JUMP') == -1)\n"
      "Reaction.Create(nil, 1)\n"
      "done = 1\n"));
  // An empty second setup script is enough for the stage to load.
  writer.Add("setup1.lua", Text(""));
  Load(writer.Build());
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageObject* statue = stage_.GetObjects()->FindByName("statue");
  ASSERT_NE(statue, nullptr);
  StageReactionSet* set = statue->GetReactionSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->List(kReactionKo), nullptr);
  EXPECT_EQ(set->List(kReactionBoundSmall), nullptr);
  StageReactionChoiceList* idle = set->List(kReactionIdle);
  StageReactionChoiceList* blow = set->List(kReactionBlow);
  ASSERT_NE(idle, nullptr);
  ASSERT_NE(blow, nullptr);
  // Idle choice 1 gets weight 2 and the unknown motion name 'Missing' from the numeric-kind
  // SetParam call. The out-of-range index 2 and the absent KO list leave nothing behind.
  EXPECT_EQ(idle->count, 2);
  EXPECT_EQ(blow->count, 1);
  EXPECT_EQ(idle->choices[0].weight, 1.5f);
  EXPECT_EQ(idle->choices[0].motion, 3);
  EXPECT_EQ(idle->choices[1].weight, 2.0f);
  EXPECT_EQ(idle->choices[1].motion, -1);  // no motion of that name
  // SetEnableAction(o, 'IDLE', nil) and SetEnableAction(o, 0, false) both leave idle enabled,
  // while BLOW is switched off.
  EXPECT_EQ(idle->enabled, 1);             // idling cannot be switched off
  EXPECT_EQ(blow->choices[0].loopStart, 4.0f);
  EXPECT_EQ(blow->choices[0].loopEnd, 20.0f);
  EXPECT_EQ(blow->choices[0].neckControl, 0);
  EXPECT_EQ(blow->radius, -2.0f);
  EXPECT_EQ(blow->enabled, 0);
  EXPECT_EQ(set->GetBaseNode(), 4);
  EXPECT_EQ(statue->GetReactionsEnabled(), 0);
}

TEST_F(ReactionLibraryTest, TheSampleCrowdCheersAtABlow) {
  // Sample stage pack 1 contains a spectator named fan3 whose setup gives idle, blow and KO
  // reactions.
  Load(datagen::BuildStagePack(1));
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  StageObject* fan = stage_.GetObjects()->FindByName("fan3");
  ASSERT_NE(fan, nullptr);
  StageReactionSet* set = fan->GetReactionSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->List(kReactionIdle)->choices[0].motion, 0);
  EXPECT_EQ(set->List(kReactionBlow)->choices[0].motion, fan->FindAnimation("Cheer"));
  EXPECT_EQ(set->List(kReactionKo)->choices[0].loopEnd, 36.0f);
  stage_.Start(nullptr);
  stage_.Update();
  EXPECT_EQ(set->GetCurrent(), kReactionIdle);
  // Adding the signal to the stage's own list before an update is enough for fan3 to react to a
  // blow at (0.5, 1, 0).
  StageSignal* blow = stage_.GetSignals()->Add();
  blow->kind = kSignalBlow;
  blow->position = Vec4{0.5f, 1.0f, 0, 1};
  stage_.Update();
  EXPECT_EQ(set->GetCurrent(), kReactionBlow);
  EXPECT_EQ(fan->GetMotionIndex(), fan->FindAnimation("Cheer"));
}

}  // namespace
