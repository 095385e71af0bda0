/*
 * Tests how the command interpreter turns raw input words into a per-frame history and matches
 * that history against input elements, whole commands, rotations, repeats and charges. Raw words
 * go through ConvertInputWord into an internal word with back and forward, and PushInput stores
 * one frame in a 256-entry ring with pressed, held, released and hold-release bits, hold counters
 * and the side faced. UpdateCharges advances the charge states from the same frame, so every frame
 * must be pushed and then charged in that order. Matching always starts from GetNewest and reads
 * back through the ring.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "battle/chara/CommandInterpreter.h"
#include "tests/battle/chara/CharaTestSupport.h"

namespace {

using namespace charatest;  // the input words

// Each frame is a PushInput followed by UpdateCharges, so charge counters move once per pushed
// frame; a frames count of 30 gives exactly 30 charge updates.
void Push(CommandInterpreter& ci, uint32_t input, int frames = 1) {
  for (int i = 0; i < frames; ++i) {
    ci.PushInput(input);
    ci.UpdateCharges();
  }
}

// The sixth field is left 0 here; only repeat elements in these tests give it a value, as the
// required number of presses.
CommandElement Input(uint16_t window, uint16_t mask, uint16_t exclusion, uint16_t mode) {
  return {kElementInput, window, mask, exclusion, mode, 0};
}

// Conversion does not depend on the side faced: left always becomes back. Neutral is set when no
// direction is given, no-attack when no attack button is given, button 7 is not an attack button,
// and bits above 11 are dropped.
TEST(CommandInputWord, ConversionTable) {
  struct Case {
    uint32_t input;
    uint32_t internal;
  } cases[] = {
      {0, kInNeutral | kInNoAttack},
      {U, kInUp | kInNoAttack},
      {D | R, kInDown | kInForward | kInNoAttack},
      {L, kInBack | kInNoAttack},
      {A1, kInNeutral | 0x40},
      {0x200, kInNeutral | 0x800},                        // button 6
      {0x400, kInNeutral | kInNoAttack | kInButton7},     // button 7 is not an attack button
      {0x800 | A2, kInNeutral | kInButton8 | 0x80},
      {0xfffff000, kInNeutral | kInNoAttack},             // bits above 11 ignored
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertInputWord(c.input), c.internal) << std::hex << c.input;
  // MirrorWord swaps forward and back and keeps up and button bits, as in back+up becoming
  // forward+up.
  EXPECT_EQ(MirrorWord(kInBack | kInUp), kInForward | kInUp);
  EXPECT_EQ(MirrorWord(kInForward | 0x40), kInBack | 0x40);
}

// Opposite directions pressed together are resolved when pushed: up beats down, and left+right
// becomes forward for sides 0 and -1 but back for side 1. The neutral frame before each left+right
// makes every check start from a fresh press.
TEST(CommandHistory, DirectionConflicts) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, U | D);
  EXPECT_EQ(ci.GetHeld(ci.GetNewest()) & kInDirections, kInUp);
  Push(ci, L | R);
  EXPECT_EQ(ci.GetHeld(ci.GetNewest()) & kInDirections, kInForward);
  ci.SetSideToFace(1);
  Push(ci, 0);
  Push(ci, L | R);
  EXPECT_EQ(ci.GetHeld(ci.GetNewest()) & kInDirections, kInBack);  // left is forward for side 1
  ci.SetSideToFace(-1);
  Push(ci, 0);
  Push(ci, L | R);
  EXPECT_EQ(ci.GetHeld(ci.GetNewest()) & kInDirections, kInForward);
}

// After three frames of down the press bits are clear; adding forward reports down and forward
// both as pressed, not just the new forward bit.
TEST(CommandHistory, DirectionChangeIsAFreshPressOfTheWholeDirection) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, D, 3);
  EXPECT_EQ(ci.GetPressed(ci.GetNewest()) & kInDirections, 0u);
  Push(ci, D | R);
  EXPECT_EQ(ci.GetPressed(ci.GetNewest()) & kInDirections, kInDown | kInForward);
}

// A button pressed while another pressed one frame earlier is still held gets both reported as
// pressed on the second frame (0x40|0x200). This only works if the gap is one frame and the first
// button is still held.
TEST(CommandHistory, ButtonsOneFrameApartArePressedTogetherOnTheSecond) {
  CommandInterpreter ci;
  Push(ci, 0);
  Push(ci, A1);
  EXPECT_EQ(ci.GetPressed(ci.GetNewest()) & kInButtons, 0x40u);
  Push(ci, A1 | A4);
  EXPECT_EQ(ci.GetPressed(ci.GetNewest()) & kInButtons, 0x40u | 0x200u);
  // Two frames apart they stay separate.
  CommandInterpreter late;
  Push(late, A1);
  Push(late, A1);
  Push(late, A1 | A4);
  EXPECT_EQ(late.GetPressed(late.GetNewest()) & kInButtons, 0x200u);
  // The first button let go before the second: no union.
  CommandInterpreter gone;
  Push(gone, A1);
  Push(gone, A4);
  EXPECT_EQ(gone.GetPressed(gone.GetNewest()) & kInButtons, 0x200u);
}

// A release counts as a hold-release only after at least eight held frames: 7 gives a plain
// release only, while 8 and 30 give both.
TEST(CommandHistory, HoldReleaseNeedsEightFrames) {
  struct Case {
    int held;
    bool holdReleased;
  } cases[] = {{7, false}, {8, true}, {30, true}};
  for (const Case& c : cases) {
    CommandInterpreter ci;
    Push(ci, A1, c.held);
    Push(ci, 0);
    EXPECT_TRUE(ci.GetReleased(ci.GetNewest()) & 0x40) << c.held;
    EXPECT_EQ((ci.GetHoldReleased(ci.GetNewest()) & 0x40) != 0, c.holdReleased) << c.held;
  }
}

// After 300 frames the counters stop at 255, and the 256-entry ring has wrapped: newest is 300 %
// 256 = 44 and oldest is one past it, 45. ForgetHistory makes oldest equal newest, and the next
// neutral frame starts the button 1 counter (index 6, bit 0x40) again at 0.
TEST(CommandHistory, HoldCountersSaturateAndRingWraps) {
  CommandInterpreter ci;
  Push(ci, A1, 300);
  EXPECT_EQ(ci.GetHoldCounter(6), 255);
  EXPECT_EQ(ci.GetHoldCounter(0), 300 > 255 ? 255 : 300);  // neutral held all along
  EXPECT_EQ(ci.GetNewest(), 300 % 256);
  EXPECT_EQ(ci.GetOldest(), (300 + 1) % 256);
  ci.ForgetHistory();
  EXPECT_EQ(ci.GetOldest(), ci.GetNewest());
  Push(ci, 0);
  EXPECT_EQ(ci.GetHoldCounter(6), 0);
}

// Each frame records the side that was set when it was pushed, and GetSide reads it back from that
// ring entry.
TEST(CommandHistory, SideStoredPerFrame) {
  CommandInterpreter ci;
  ci.SetSideToFace(-1);
  Push(ci, 0);
  EXPECT_EQ(ci.GetSide(ci.GetNewest()), -1);
  ci.SetSideToFace(1);
  Push(ci, 0);
  EXPECT_EQ(ci.GetSide(ci.GetNewest()), 1);
}

TEST(CommandMatchInput, ModesAndRings) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, 0);
  Push(ci, D | R | A1 | A2);  // down-forward with buttons 1 and 2 pressed
  const int32_t n = ci.GetNewest();
  struct Case {
    uint32_t exclusion, mask, mode;
    bool subset;
    int32_t expected;
  } cases[] = {
      {kInUp, 0, 0, false, kMatchFound},
      {kInDown, 0, 0, false, kMatchExcluded},
      {0, 0x40, kModeButtonAny | kModeButtonPressed, false, kMatchFound},
      {0, 0x40 | 0x100, kModeButtonAll | kModeButtonPressed, false, kMatchNone},
      {0, 0x40 | 0x80, kModeButtonAll | kModeButtonHeld, false, kMatchFound},
      {0, 0x100, kModeButtonNone | kModeButtonPressed, false, kMatchFound},
      {0, 0x40, kModeButtonNotAll | kModeButtonPressed, true, kMatchNone},
      {0, 0x40, kModeButtonNotAll | kModeButtonPressed, false, kMatchFound},  // 0xc0 differs from 0x40
      {0, 0x40 | 0x80 | 0x100, kModeButtonSeveral | kModeButtonPressed, false, kMatchFound},
      {0, 0x40 | 0x100, kModeButtonSeveral | kModeButtonPressed, false, kMatchNone},
      {0, 0x40, kModeButtonAny, false, kMatchNone},  // no ring taken
      {0, 0x40, kModeButtonAny | kModeButtonReleased, false, kMatchNone},
      {0, kInDown, kModeDirAll | kModeDirHeld, false, kMatchNone},  // exactly down: no
      {0, kInDown, kModeDirAll | kModeDirHeld, true, kMatchFound},  // down among the held
      {0, kInDown | kInForward, kModeDirAll | kModeDirPressed, false, kMatchFound},
      {0, kInUp, kModeDirAny | kModeDirHeld, false, kMatchNone},
      {0, kInUp, kModeDirNone | kModeDirHeld, false, kMatchFound},
      {0, kInDown, kModeDirNotAll | kModeDirHeld, false, kMatchFound},
      {0, kInDown, kModeDirNotAll | kModeDirHeld, true, kMatchNone},
      {0, kInUp, 0x7 | kModeDirHeld, false, kMatchFound},  // modes 5-15: no condition
      {0, kInDown, kModeDirAny, false, kMatchNone},        // no ring taken
  };
  // The frame holds down-forward with buttons 1 and 2 just pressed. Exclusion is checked first and
  // gives kMatchExcluded. A button or direction mode without a pressed, held or released ring bit
  // never matches. With subset set, NotAll fails when the pattern is a subset of the frame, and
  // All matches a pattern that is only part of the frame. Several needs two of the masked buttons,
  // so 0x40|0x100 fails because only 0x40 is among them.
  for (const Case& c : cases) {
    EXPECT_EQ(ci.MatchInput(n, c.exclusion, c.mask, c.mode, false, c.subset), c.expected)
        << std::hex << c.mask << " " << c.mode;
  }
}

// For side 1, left is stored as forward, so patterns written with forward match it; MirrorBySide
// flips forward to back only for side 1 and leaves side -1 unchanged.
TEST(CommandMatchInput, SideOneMirrorsPatterns) {
  CommandInterpreter ci;
  ci.SetSideToFace(1);
  Push(ci, L);  // left is forward when standing right of the opponent
  const int32_t n = ci.GetNewest();
  EXPECT_EQ(ci.MatchInput(n, 0, kInForward, kModeDirAll | kModeDirHeld, false, false), kMatchFound);
  EXPECT_EQ(ci.MatchInput(n, kInForward, 0, 0, false, false), kMatchExcluded);
  EXPECT_EQ(ci.MirrorBySide(kInForward), kInBack);
  ci.SetSideToFace(-1);
  EXPECT_EQ(ci.MirrorBySide(kInForward), kInForward);
}

// Quarter circle forward + button 1: down, down-forward, forward, then the press.
CommandRecord QuarterCircle() {
  // Elements are listed from the earliest input to the last, and each carries its own window in
  // frames: 12 for the first down, 8 for the rest.
  CommandRecord rec{};
  rec.elements[0] = Input(12, kInDown, 0, kModeDirAll);
  rec.elements[1] = Input(8, kInDown | kInForward, 0, kModeDirAll);
  rec.elements[2] = Input(8, kInForward, 0, kModeDirAll);
  rec.elements[3] = Input(8, 0x40, 0, kModeButtonAny);
  rec.count = 4;
  return rec;
}

// Three neutral frames come first so no earlier input is in reach. Side 1 mirrors the left inputs
// into forward, and the same inputs fail for side 0. A missing down or a button pressed before the
// motion also fails.
TEST(CommandMatch, QuarterCircleSpecial) {
  struct Case {
    const char* name;
    uint32_t inputs[8];
    int side;
    bool matches;
  } cases[] = {
      {"clean", {D, D | R, R, R | A1}, 0, true},
      {"press with forward held", {D, D, D | R, R, R, R | A1}, 0, true},
      {"mirrored for side 1", {D, D | L, L, A1}, 1, true},
      {"wrong way for side 0", {D, D | L, L, A1}, 0, false},
      {"no down", {R, D | R, R, A1}, 0, false},
      {"button before motion", {A1, D, D | R, R}, 0, false},
  };
  const CommandRecord rec = QuarterCircle();
  for (const Case& c : cases) {
    CommandInterpreter ci;
    ci.SetSideToFace(c.side);
    Push(ci, 0, 3);
    for (uint32_t in : c.inputs) {
      // The arrays are padded with zeros, so the first 0 ends a case and no case can contain a
      // neutral frame.
      if (in == 0) break;
      Push(ci, in);
    }
    EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), c.matches ? 1 : 0) << c.name;
  }
}

TEST(CommandMatch, TooSlowMotionFails) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, 0, 3);
  Push(ci, D);
  Push(ci, D | R, 12);  // longer than the forward element's window of 8
  Push(ci, R);
  Push(ci, R | A1);
  // The run of identical down-forward frames slides back, but only within its window.
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), QuarterCircle()), 0);
}

TEST(CommandMatch, InputElementSlidesToTheEarliestOfIdenticalFrames) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, 0, 2);
  Push(ci, D, 4);  // four held frames: the last three identical
  // Masking with 255 keeps the index inside the 256-entry ring when the subtraction goes below
  // zero.
  const int32_t first = (ci.GetNewest() - 3) & 255;
  // A command whose last element is held down, the first element neutral right before it.
  CommandRecord rec{};
  rec.elements[0] = Input(8, kInNeutral, 0, kModeDirAll);
  rec.elements[1] = Input(8, kInDown, 0, kModeDirAll | kModeDirHeld);
  rec.count = 2;
  // The held-down element slides back from the newest frame over the identical down frames to the
  // first one, so the neutral frame just before it falls inside the first element's window.
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 1);
  // A single element held from the newest frame slides back over the identical frames only
  // (the first down frame has a press and differs).
  CommandRecord single{};
  single.elements[0] = Input(8, kInDown, 0, kModeDirAll);
  single.count = 1;
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), single), 1);
  // The first down frame carries the press bit and the later ones do not, so it is where the run
  // of identical frames ends.
  EXPECT_NE(ci.GetPressed(first), ci.GetPressed((first + 1) & 255));
}

// The history is forward, up, neutral. Searching back from neutral, the up frame stops a forward
// element that excludes up before forward is reached; excluding down instead lets the search reach
// the forward frame.
TEST(CommandMatch, ExcludedDirectionStopsTheSearch) {
  CommandInterpreter ci;
  ci.SetSideToFace(0);
  Push(ci, R);
  Push(ci, U);
  Push(ci, 0);
  CommandRecord rec{};
  rec.elements[0] = Input(8, kInForward, kInUp, kModeDirAll);
  rec.count = 1;
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 0);
  rec.elements[0].exclusionMask = kInDown;
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 1);
}

// A double tap needs a neutral frame between the two taps: down between them, or no gap at all,
// fails. On side 1, left, neutral, left counts as a forward tap.
TEST(CommandMatch, DoubleTaps) {
  struct Case {
    uint32_t seq[3];
    int count;
    int side;
    bool forward;
    bool back;
  } cases[] = {
      {{R, 0, R}, 3, 0, true, false},
      {{L, 0, L}, 3, 0, false, true},
      {{L, 0, L}, 3, 1, true, false},  // left is forward for side 1
      {{R, D, R}, 3, 0, false, false},  // down excluded
      {{R, R}, 2, 0, false, false},     // no neutral between
  };
  for (const Case& c : cases) {
    CommandInterpreter ci;
    ci.SetSideToFace(c.side);
    Push(ci, 0, 2);
    for (int i = 0; i < c.count; ++i) Push(ci, c.seq[i]);
    EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), ForwardDoubleTapCommand()), c.forward ? 1 : 0);
    EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), BackDoubleTapCommand()), c.back ? 1 : 0);
  }
}

// Each direction is held two frames inside a 30-frame window. All four directions must appear, and
// a diagonal counts as only one of them, so up-forward, down, back lacks forward and fails.
TEST(CommandMatch, RotationOfOneCircle) {
  CommandRecord rec{};
  rec.elements[0] = {kElementRotation, 30, 1, 0, 0, 0};
  rec.count = 1;
  struct Case {
    uint32_t seq[6];
    bool matches;
  } cases[] = {
      {{R, D, L, U}, true},
      {{U, R, D, L}, true},
      {{U | R, D, L}, false},  // up-forward counts as up only: forward missing
      {{R, D, L}, false},
      {{R, D | R, D, D | L, L, U | L}, true},
  };
  for (const Case& c : cases) {
    CommandInterpreter ci;
    ci.SetSideToFace(0);
    Push(ci, 0, 2);
    for (uint32_t in : c.seq) {
      if (in) Push(ci, in, 2);
    }
    EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), c.matches ? 1 : 0);
  }
}

// With two press-and-release cycles of button 1 the element, which asks for 3 presses in 15
// frames, does not match; the third press makes it match.
TEST(CommandMatch, RepeatedPresses) {
  CommandRecord rec{};
  rec.elements[0] = {kElementRepeat, 15, 0x40, 0, kModeButtonAny, 3};
  rec.count = 1;
  CommandInterpreter ci;
  Push(ci, A1);
  Push(ci, 0);
  Push(ci, A1);
  Push(ci, 0);
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 0);
  Push(ci, A1);
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 1);
}

// A command block with one charge definition: back held 30 frames, grace 2, window 10, key 5,
// and a second charge with the same key.
struct ChargeBlock {
  CommandDataHeader header{};
  ChargeDef charges[2]{};
  ChargeBlock() {
    // The magic takes 8 bytes, "CMDDATA" plus its terminating zero.
    std::memcpy(header.magic, "CMDDATA", 8);
    header.chargeCount = 2;
    // The charge table starts right after the header; no command, move or list offsets are set
    // because these tests use charges only.
    header.chargeOffset = sizeof(CommandDataHeader);
    charges[0] = {static_cast<uint16_t>(kInBack), static_cast<uint16_t>(kInForward), kModeDirAny, 30, 2, 10, 5};
    charges[1] = {static_cast<uint16_t>(kInDown), 0, kModeDirAny, 30, 2, 10, 5};
  }
};

// Charging starts armed at reset, so the first neutral frame does not match. After 30 back frames
// the count is 30, but nothing matches while back is still held. Over 15 forward frames the charge
// matches on 9 of them, one fewer than the release window of 10.
TEST(CommandCharge, MatchesAfterTheCompleteChargeIsLetGo) {
  ChargeBlock block;
  CommandInterpreter ci;
  ci.SetCommandData(CommandData(&block, sizeof(block)));
  ci.SetSideToFace(0);
  CommandRecord rec{};
  rec.elements[0] = {kElementCharge, 0, 0, 0, 0, 0};
  rec.count = 1;
  Push(ci, 0);
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 0);  // armed at reset: no charge yet
  Push(ci, L, 30);
  EXPECT_EQ(ci.GetChargeState(0).chargeCount, 30);
  EXPECT_EQ(ci.MatchCommand(ci.GetNewest(), rec), 0);  // still charging
  int matchedFrames = 0;
  for (int i = 0; i < 15; ++i) {
    Push(ci, R);
    matchedFrames += ci.MatchCommand(ci.GetNewest(), rec);
  }
  EXPECT_EQ(matchedFrames, 9);  // release window - 1
}

// Grace 2 lets two neutral frames pass without losing the 10 counted frames, and the next back
// frame makes it 11. Three neutral frames exceed the grace and reset the count to 0.
TEST(CommandCharge, GraceSurvivesShortInterruptions) {
  ChargeBlock block;
  CommandInterpreter ci;
  ci.SetCommandData(CommandData(&block, sizeof(block)));
  ci.SetSideToFace(0);
  Push(ci, L, 10);
  Push(ci, 0, 2);
  EXPECT_EQ(ci.GetChargeState(0).chargeCount, 10);
  Push(ci, L);
  EXPECT_EQ(ci.GetChargeState(0).chargeCount, 11);
  Push(ci, 0, 3);
  EXPECT_EQ(ci.GetChargeState(0).chargeCount, 0);
}

// Holding back+down charges both definitions, and letting go opens both release windows
// (releaseCount below 10). ConsumeCharge(5) pushes both to 10, which closes every definition with
// key 5.
TEST(CommandCharge, ConsumeClosesEveryChargeOfTheKey) {
  ChargeBlock block;
  CommandInterpreter ci;
  ci.SetCommandData(CommandData(&block, sizeof(block)));
  ci.SetSideToFace(0);
  Push(ci, L | D, 30);
  Push(ci, 0);
  EXPECT_LT(ci.GetChargeState(0).releaseCount, 10);
  EXPECT_LT(ci.GetChargeState(1).releaseCount, 10);
  ci.ConsumeCharge(5);
  EXPECT_EQ(ci.GetChargeState(0).releaseCount, 10);
  EXPECT_EQ(ci.GetChargeState(1).releaseCount, 10);
}

// The required 30 frames are divided by the frame step: twice kFixedOne gives 15, a step below one
// raises it (53248 gives 37), and zero or negative steps fall back to 30.
TEST(CommandCharge, FrameStepScalesTheRequiredFrames) {
  ChargeBlock block;
  CommandInterpreter ci;
  ci.SetCommandData(CommandData(&block, sizeof(block)));
  struct Case {
    Fixed step;
    int32_t frames;
  } cases[] = {{kFixedOne, 30}, {53248, 37}, {kFixedOne * 2, 15}, {0, 30}, {-5, 30}};
  for (const Case& c : cases) {
    ci.SetFrameStep(c.step);
    EXPECT_EQ(ci.GetChargeFrames(ci.GetChargeState(0)), c.frames) << c.step;
  }
}

// Every charge test answers 1, so a CPU player using this controller charges whatever the pushed
// input is.
class HeldController : public ComController {
 public:
  int32_t ChooseRequest(int32_t) override { return -1; }
  int32_t ChooseMove(MoveChoice*, const MoveCandidates*) override { return 0; }
  int32_t TestCharge(const ChargeDef*) override { return 1; }
  int32_t TestHoldRelease(const MoveRecord*, uint32_t) override { return 1; }
  int32_t GetRecentButtons(const uint16_t*) override { return 0; }
  int32_t IsHoldingSide(int32_t) override { return 0; }
  int32_t GetNewPressKind() override { return 0; }
};

// For a CPU player the charge check goes to the controller's TestCharge, so five neutral frames
// still count five charge frames.
TEST(CommandCharge, CpuPlayerAsksTheController) {
  ChargeBlock block;
  HeldController controller;
  CommandInterpreter ci;
  ci.SetPlayer(1, kPlayerKindCpu);
  ci.SetController(&controller);
  ci.SetCommandData(CommandData(&block, sizeof(block)));
  Push(ci, 0, 5);
  EXPECT_EQ(ci.GetChargeState(0).chargeCount, 5);
}

}  // namespace
