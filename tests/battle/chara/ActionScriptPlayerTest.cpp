/*
 * Tests the action-script player on script blocks written in memory from spec structures. The
 * fixture writes a block and checks that it validates, then binds the player to it with a
 * recording test owner and drives it one update at a time. The tests play an entry and check the
 * frame position, the end, loop and chain flags, the phase bits, and the calls the owner records
 * for command, condition, speed, motion, blend and box tracks. The last test corrupts offsets and
 * counts in a written block and expects validation to reject it.
 */
#include <gtest/gtest.h>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "tests/battle/chara/ScriptTestOwner.h"

// A namespace of this file's own keeps the using-directive out of the other sources.
namespace action_script_player_test {

using namespace datagen;  // the script block's specs and elements

class ScriptFixture : public ::testing::Test {
 protected:
  // The player keeps a pointer into block, so a second Load replaces block and then binds again. A
  // failed ASSERT returns from Load before Bind, so the player never sees a block that did not
  // validate.
  void Load(const ScriptBlockSpec& spec) {
    block = WriteActionScript(spec);
    ASSERT_EQ(ValidateScriptBlock(block.data(), static_cast<int32_t>(block.size())), 0);
    player.Bind(block.data(), &owner);
    // The link also runs from owner to player, so calls made through the owner, such as
    // PlayMotion, reach this player.
    owner.SetScriptPlayer(&player);
  }
  // One update moves the frame by step times the player's speed; the instant tracks then fire for
  // the position just reached.
  void Frame(Fixed step = kFixedOne) {
    player.Update(step);
    player.RunInstantTracks();
  }
  Fixed FrameNow() const {
    Fixed f;
    player.GetFrame(&f);
    return f;
  }

  Bytes block;
  ScriptTestOwner owner;
  ActionScriptPlayer player;
};

ScriptRangeSpec Range(uint16_t start, uint16_t end, Bytes element) {
  return ScriptRangeSpec{start, end, std::move(element)};
}

// In a 10-frame entry without a loop, nine updates reach frame 9. The tenth update only reports
// the end, and the frame stays at 9.
TEST_F(ScriptFixture, EntryWithoutLoopStopsOnItsLastFrameAndReportsTheEnd) {
  Load({{Entry(10, 0, {})}, {}});
  player.Play(0, 0);
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_EQ(FrameNow(), FixedFromInt(9));
  EXPECT_FALSE(player.IsEnded());
  Frame();
  EXPECT_TRUE(player.IsEnded());
  EXPECT_EQ(FrameNow(), FixedFromInt(9));
}

// At speed 1.5 in a 4-frame loop, the third update passes 4.0 and lands on 0.5. The new segment
// starts at -1, before the range at 0, so the frame-0 command fires a second time.
TEST_F(ScriptFixture, LoopAddsASegmentAndFiresFrameZeroInstantRangesAgain) {
  Load({{Entry(4, kEntryLoop, {Track(kTrackCommand, {Range(0, 1, datagen::CommandElement(1, 0, 77))})})},
        {}});
  player.Play(0, 0);
  player.SetSpeed(FixedFromFloat(1.5f));
  Frame();  // 0 -> 1.5, the frame-0 command fires
  EXPECT_EQ(owner.Count(kTrackCommand), 1);
  Frame();  // -> 3.0
  EXPECT_EQ(owner.Count(kTrackCommand), 1);
  Frame();  // -> 4.0 wraps to 0.0, then 0.5
  EXPECT_EQ(player.GetLoopCount(), 1);
  EXPECT_EQ(player.GetSegmentCount(), 2);
  EXPECT_EQ(player.GetSegment(1).frameFrom, -kFixedOne);
  EXPECT_TRUE(player.GetFlags() & kScriptLooped);
  EXPECT_EQ(FrameNow(), FixedFromFloat(0.5f));
  EXPECT_EQ(owner.Count(kTrackCommand), 2);
}

// A target of entry -1 and frame -1 keeps the player on its own entry. Shifting by 16 keeps the
// whole frames of the 16.16 value, which stay at 0 while the condition holds.
TEST_F(ScriptFixture, ConditionOnItsOwnEntryHoldsUntilItTurnsFalse) {
  Load({{Entry(10, 0, {Track(kTrackCondition, {Range(0, 10, ConditionElement(0, 0, -1, -1))})})},
        {}});
  owner.conditionResult = 1;
  player.Play(0, 0);
  for (int i = 0; i < 4; ++i) {
    Frame();
    EXPECT_LE(FrameNow() >> 16, 0) << "update " << i;
  }
  owner.conditionResult = 0;
  Frame();
  Frame();
  EXPECT_EQ(FrameNow() >> 16, 1);
}

// The range covers frame 2 only. On reaching it, the player moves to entry 1 at frame 4 and sets
// the chained flag. After the Clear, exactly one owner call of kind -1 is recorded.
TEST_F(ScriptFixture, ConditionToAnotherEntryChainsIntoItAtTheTargetFrame) {
  Load({{Entry(10, 0, {Track(kTrackCondition, {Range(2, 3, ConditionElement(0, 0, 1, 4))})}),
         Entry(20, 0, {})},
        {}});
  owner.conditionResult = 1;
  player.Play(0, 0);
  Frame();
  EXPECT_EQ(player.GetEntryIndex(), 0);
  owner.Clear();
  Frame();  // frame 2: the condition jumps
  EXPECT_EQ(player.GetEntryIndex(), 1);
  EXPECT_TRUE(player.GetFlags() & kScriptChained);
  ASSERT_FALSE(owner.calls.empty());
  EXPECT_EQ(owner.Count(-1), 1);
  EXPECT_EQ(FrameNow(), FixedFromInt(4));
}

// A target frame before the entry's start (here -32768, whose time has nothing before it) jumps
// to the entry's first frame.
TEST_F(ScriptFixture, ConditionToANegativeFrameStartsTheTargetEntry) {
  Load({{Entry(10, 0, {Track(kTrackCondition, {Range(0, 10, ConditionElement(0, 0, 1, -32768))})}),
         Entry(20, 0, {})},
        {}});
  owner.conditionResult = 1;
  player.Play(0, 0);
  Frame();
  EXPECT_EQ(player.GetEntryIndex(), 1);
  EXPECT_EQ(FrameNow(), 0);
}

// Entry 1 is absent and 7 lies outside the table; both fall back to entry 0.
TEST_F(ScriptFixture, InvalidEntryFallsBackToEntryZero) {
  ScriptEntrySpec absent;
  absent.present = false;
  Load({{Entry(5, 0, {}), absent}, {}});
  player.Play(1, 0);
  EXPECT_EQ(player.GetEntryIndex(), 0);
  player.Play(7, 0);
  EXPECT_EQ(player.GetEntryIndex(), 0);
  EXPECT_FALSE(player.HasEntry(1));
  EXPECT_TRUE(player.HasEntry(0));
}

// Starting through the owner's PlayMotion fires the frame-0 command at once. The next update does
// not fire it again.
TEST_F(ScriptFixture, FrameZeroCommandFiresInTheStartingFrameWhenStartedOutsideTheUpdate) {
  Load({{Entry(10, 0, {Track(kTrackCommand, {Range(0, 1, datagen::CommandElement(1, 0, 5))})})}, {}});
  owner.SetActionStarted(0);
  owner.PlayMotion(0);
  EXPECT_EQ(owner.Count(kTrackCommand), 1);
  Frame();
  EXPECT_EQ(owner.Count(kTrackCommand), 1);
}

// Eight updates at speed 1 would reach 8, but the zero-speed range holds the frame at 3 and
// reports speed 0.
TEST_F(ScriptFixture, ZeroSpeedRangeStopsTheFrameAtItsStart) {
  Load({{Entry(20, 0, {Track(kTrackSpeed, {Range(3, 10, SpeedElement(0.0f))})})}, {}});
  player.Play(0, 0);
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(FrameNow(), FixedFromInt(3));
  Fixed speed;
  player.GetSpeed(&speed);
  EXPECT_EQ(speed, 0);
}

TEST_F(ScriptFixture, UpdatesToBoundary3FollowSpeedRanges) {
  Load({{Entry(10, 0, {Track(kTrackSpeed, {Range(4, 10, SpeedElement(2.0f))})}),
         Entry(10, kEntryLoop, {})},
        {}});
  player.Play(0, 0);
  // Four frames at 1.0, then frames 4..10 at 2.0 take three updates.
  EXPECT_EQ(player.CountUpdatesToBoundary3(kFixedOne, -1), 7);
  // Entry 1 loops and sets no boundary 3; the count answers 1000.
  player.Play(1, 0);
  EXPECT_EQ(player.CountUpdatesToBoundary3(kFixedOne, -1), 1000);
}

TEST_F(ScriptFixture, MotionTrackFramesFollowTheRangeAndWrap) {
  Load({{Entry(30, 0,
               {Track(kTrackMotion, {Range(2, 8, MotionElement(7, 0, 0, 10, 20)),
                                     Range(0, 30, MotionElement(9, 1, kMotionWrap, 0, 4))})})},
        {}});
  player.Play(0, 0);
  for (int i = 0; i < 5; ++i) Frame();
  // Frame 5: the first range is 3 frames in (motion frame 13), the second wraps 5 mod 4 = 1.
  const RecordedCall& first = owner.calls[owner.calls.size() - 2];
  const RecordedCall& second = owner.calls.back();
  EXPECT_EQ(first.a, 7);
  EXPECT_FLOAT_EQ(first.value, 13.0f);
  EXPECT_EQ(second.a, 9);
  EXPECT_FLOAT_EQ(second.value, 1.0f);
}

TEST_F(ScriptFixture, BlendWeightsRiseWithElapsedTimeAndFallWithRemainingTime) {
  const float rates[6] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  struct Case {
    int16_t kind;
    float weight;
  };
  // At frame 2 of a range 0..6: elapsed 2 (0.5), remaining 4 (1 - 1.0 = 0).
  for (const Case& c : {Case{0, 0.5f}, Case{1, 0.0f}, Case{5, 0.0f}}) {
    // Each case loads a fresh block. Clearing the owner makes back() this case's blend call.
    Load({{Entry(10, 0, {Track(kTrackBlend, {Range(0, 6, BlendElement(c.kind, 3, rates))})})}, {}});
    owner.Clear();
    player.Play(0, 0);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(owner.calls.back().value, c.weight) << "kind " << c.kind;
  }
}

TEST_F(ScriptFixture, BoxTracksPassHitClassAndKey) {
  ScriptEntrySpec entry = Entry(10, 0, {Track(kTrackBox, {Range(0, 5, BoxElement({})),
                                                          Range(0, 5, BoxElement({}))})});
  entry.attributes = 0x30;  // class index 3
  ScriptEntrySpec second = entry;
  second.attributes = 0xE0;  // index 14 gives 0
  Load({{Entry(1, 0, {}), entry, second}, {}});
  // Both box ranges start at 0, so one update records two box calls. Their b carries 1 in the high
  // half and the range's position, 0 then 1, in the low half.
  player.Play(1, 0);
  Frame();
  ASSERT_EQ(owner.Count(kTrackBox), 2);
  EXPECT_EQ(owner.calls[owner.calls.size() - 2].a, 0x12);
  EXPECT_EQ(owner.calls[owner.calls.size() - 2].b, (1 << 16) + 0);
  EXPECT_EQ(owner.calls.back().b, (1 << 16) + 1);
  player.Play(2, 0);
  owner.Clear();
  Frame();
  EXPECT_EQ(owner.calls.back().a, 0);
}

// With boundaries 2, 4 and 6, frames below 2 give phase 0, frames 2–3 phase 1, frames 4–5 phase 2
// and frame 6 phase 3. The six updates reach frames 1 to 6.
TEST_F(ScriptFixture, PhaseBitsFollowTheBoundaries) {
  ScriptEntrySpec entry = Entry(10, 0, {});
  entry.boundary1 = 2;
  entry.boundary2 = 4;
  entry.boundary3 = 6;
  Load({{entry}, {}});
  player.Play(0, 0);
  const uint32_t expected[] = {kScriptPhase0, kScriptPhase1, kScriptPhase1, kScriptPhase2,
                               kScriptPhase2, kScriptPhase3};
  for (uint32_t phase : expected) {
    Frame();
    EXPECT_EQ(player.GetFlags() & 0xF00, phase);
  }
}

// A 12-byte length, and a length 48 bytes short of the block, must both fail.
TEST(ScriptBlockValidation, RejectsOffsetsAndCountsOutsideTheBlock) {
  ScriptBlockSpec spec = {{Entry(10, 0, {Track(kTrackBox, {ScriptRangeSpec{0, 5, BoxElement({})}})})}, {}};
  Bytes good = WriteActionScript(spec);
  ASSERT_EQ(ValidateScriptBlock(good.data(), static_cast<int32_t>(good.size())), 0);
  EXPECT_NE(ValidateScriptBlock(good.data(), 12), 0);
  EXPECT_NE(ValidateScriptBlock(good.data(), static_cast<int32_t>(good.size()) - 48), 0);

  Bytes badTable = good;
  badTable[12] = 0xF0;  // entry table far outside
  EXPECT_NE(ValidateScriptBlock(badTable.data(), static_cast<int32_t>(badTable.size())), 0);

  Bytes badCount = good;
  // The entry is found through two offsets: the u32 at byte 12 locates the entry table, and the
  // table's first u32 locates entry 0.
  const uint32_t entryAt = ReadU32(&good[ReadU32(&good[12])]);
  badCount[entryAt + 22] = 40;  // track count beyond the data
  EXPECT_NE(ValidateScriptBlock(badCount.data(), static_cast<int32_t>(badCount.size())), 0);

  Bytes badRanges = good;
  badRanges[entryAt + 28 + 2] = 200;  // range count of the first track
  EXPECT_NE(ValidateScriptBlock(badRanges.data(), static_cast<int32_t>(badRanges.size())), 0);
}

}  // namespace action_script_player_test
