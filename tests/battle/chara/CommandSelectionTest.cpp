/*
 * Tests move selection, input requests and the input queries that rest on the command
 * interpreter's history. Block lays out a command data header, one charge, two command records,
 * six move records and two move lists in one struct, with offsetof giving each table's place, and
 * FakeEnvironment answers the interpreter's questions about the character, options, fight state,
 * guard kind and crouching. Fixture wires both into an interpreter, sets side 0, distance 1.0 and
 * base list 0, then tests push frames and call SelectMove, SelectRequest or a query. Several
 * checks also read the slots, charge states and current move that a selection or EndMove leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "battle/chara/CommandInterpreter.h"
#include "tests/battle/chara/CharaTestSupport.h"

namespace {

using namespace charatest;  // the input words

// Its fields are public so a test can change them between pushes, and each answer is read from
// them at call time.
class FakeEnvironment : public CommandEnvironment {
 public:
  // Clearing hasCharacter makes this return false, which makes SelectMove return 0 and leave the
  // choice as it was.
  bool FillMoveContext(int32_t, MoveContext* context) override {
    if (!hasCharacter) return false;
    *context = this->context;
    return true;
  }
  int32_t GetOption(int32_t, int32_t k) override { return options[k]; }
  int32_t IsFighting() override { return fighting; }
  int32_t IsCategory400Missing(int32_t) override { return 0; }
  int32_t GetGuardKind(int32_t) override { return guardKind; }
  int32_t IsCrouching(int32_t) override { return crouching; }
  int32_t IsRecoveryShort(int32_t) override { return 0; }
  int32_t GetModeSetting(int32_t) override { return -1; }

  bool hasCharacter = true;
  MoveContext context;
  // All options are 1 except index 7; tests set single entries to 0 to switch a feature off, or to
  // 2 where a test needs that value.
  int32_t options[32] = {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t fighting = 1;
  int32_t guardKind = 1;
  int32_t crouching = 0;
};

// A hand-built command block: one charge (back 30 frames, window 10), a quarter-circle command,
// a charge command, and six moves in two lists.
struct Block {
  CommandDataHeader header{};
  ChargeDef charge{};
  CommandRecord commands[2]{};
  MoveRecord moves[6]{};
  MoveList lists[2]{};
  uint16_t list0[6] = {0, 1, 2, 3, 4, 5};
  uint16_t list1[2] = {1, 2};

  Block() {
    std::memcpy(header.magic, "CMDDATA", 8);
    header.chargeCount = 1;
    // Every header offset is counted from the start of the block, so the interpreter finds each
    // table inside the same buffer.
    header.chargeOffset = offsetof(Block, charge);
    header.commandOffset = offsetof(Block, commands);
    header.moveOffset = offsetof(Block, moves);
    header.listOffset = offsetof(Block, lists);
    charge = {static_cast<uint16_t>(kInBack), 0, kModeDirAny, 30, 2, 10, 1};
    CommandRecord& qcf = commands[0];
    qcf.elements[0] = {kElementInput, 12, static_cast<uint16_t>(kInDown), 0, kModeDirAll, 0};
    qcf.elements[1] = {kElementInput, 8, static_cast<uint16_t>(kInDown | kInForward), 0, kModeDirAll, 0};
    qcf.elements[2] = {kElementInput, 8, static_cast<uint16_t>(kInForward), 0, kModeDirAll, 0};
    qcf.count = 3;
    commands[1].elements[0] = {kElementCharge, 0, 0, 0, 0, 0};
    commands[1].elements[1] = {kElementInput, 8, static_cast<uint16_t>(kInForward), 0, kModeDirAll, 0};
    commands[1].count = 2;
    // 0 jab (level 1), 1 heavy (level 2), 2 fireball (qcf + button 1, level 3), 3 charge move,
    // 4 far-only poke (distance > 1.5), 5 throw (buttons 1 and 2 together, level 1).
    moves[0] = Move(0x40, kModeButtonAny | kModeButtonPressed, 0x40, -1);
    moves[1] = Move(0x200, kModeButtonAny | kModeButtonPressed, 0x80, -1);
    moves[2] = Move(0x40, kModeButtonAny | kModeButtonPressed, 0x100, 0);
    moves[3] = Move(0x80, kModeButtonAny | kModeButtonPressed, 0x100, 1);
    moves[4] = Move(0x100, kModeButtonAny | kModeButtonPressed, 0x40, -1);
    moves[4].conditions = kCondFarther;
    moves[4].threshold = 1.5f;
    moves[5] = Move(0xc0, kModeButtonAll | kModeButtonPressed, 0x40, -1);
    // Each list's offset is counted from its own list record: list0 from lists[0], and list1 from
    // lists[1], which is why one MoveList size is subtracted.
    lists[0] = {6, 0, static_cast<int32_t>(offsetof(Block, list0) - offsetof(Block, lists))};
    lists[1] = {2, 0, static_cast<int32_t>(offsetof(Block, list1) - offsetof(Block, lists) - sizeof(MoveList))};
  }
  // Every move gets script 100, so tests tell moves apart only by their index and record address.
  static MoveRecord Move(uint16_t mask, uint16_t mode, uint32_t categories, int32_t command) {
    MoveRecord m{};
    m.inputMask = mask;
    m.modeWord = mode;
    m.categories = categories;
    m.commandIndex = command;
    m.scriptNumber = 100;
    return m;
  }
};

struct Fixture {
  Block block;
  FakeEnvironment env;
  CommandInterpreter ci;
  // Distance 1.0 keeps the far poke, which needs more than 1.5, out of the default cases; the base
  // list is set last, after the data and environment are in place.
  Fixture() {
    ci.SetCommandData(CommandData(&block, sizeof(block)));
    ci.SetEnvironment(&env);
    ci.SetSideToFace(0);
    env.context.distance = 1.0f;
    ci.SetBaseList(0);
  }
  void Push(uint32_t input, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ci.PushInput(input);
      ci.UpdateCharges();
    }
  }
  // The choice is reset before each call so fields from an earlier selection cannot pass a later
  // check.
  int32_t Select(MoveChoice* choice, uint32_t mask = 1) {
    *choice = MoveChoice();
    return ci.SelectMove(choice, mask);
  }
};

// Button 1 alone picks the jab into slot 0 and records list 0 in the continuation slot, and
// EndMove clears both the current move and that slot. With the quarter circle entered before
// button 1, the fireball (index 2) beats the jab, which also matches the button.
TEST(MoveSelection, ButtonAloneGivesTheJabAndMotionGivesTheSpecial) {
  Fixture f;
  MoveChoice c;
  f.Push(0, 2);
  f.Push(A1);
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(c.moveIndex, 0);
  EXPECT_EQ(c.move, &f.block.moves[0]);
  EXPECT_EQ(c.slotId, 0);
  EXPECT_EQ(f.ci.GetSlot(kContinuationSlot).listIndex, 0);
  f.ci.EndMove(c.move);
  EXPECT_EQ(f.ci.GetCurrentMoveIndex(), -1);
  EXPECT_EQ(f.ci.GetSlot(kContinuationSlot).listIndex, -1);

  f.Push(0, 2);
  f.Push(D);
  f.Push(D | R);
  f.Push(R);
  f.Push(R | A1);
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(c.moveIndex, 2);  // the higher index wins over the jab
  EXPECT_EQ(c.buttons, 0x40);
}

TEST(MoveSelection, NoCharacterLeavesTheChoiceUntouched) {
  Fixture f;
  f.env.hasCharacter = false;
  f.Push(A1);
  MoveChoice c;
  c.moveIndex = 77;
  EXPECT_EQ(f.ci.SelectMove(&c, 1), 0);
  EXPECT_EQ(c.moveIndex, 77);
}

// While the heavy (move 1) is the current move, pressing button 1 finds nothing, because the jab's
// index 0 is below it.
TEST(MoveSelection, ContinuationOnlyAllowsHigherMoves) {
  Fixture f;
  MoveChoice c;
  f.Push(0);
  f.Push(A4);  // heavy, move 1
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(c.moveIndex, 1);
  f.env.context.currentMove = &f.block.moves[1];
  // During the move only slot 16 is searched and only moves above 1: the jab is not taken.
  f.Push(0);
  f.Push(A1);
  EXPECT_EQ(f.Select(&c), 0);
}

// With the jab current, buttons 1 and 2 pressed together choose the two-button throw of the same
// 0x40 category.
TEST(MoveSelection, SameLevelNeedsTwoButtons) {
  Fixture f;
  MoveChoice c;
  f.env.context.currentMove = &f.block.moves[0];  // level 0x40
  f.Push(0);
  f.Push(A1 | A2);
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(c.moveIndex, 5);  // the two-button throw, not the far poke or the jab
}

// Outside the fight the 0x40 jab is no candidate. Switching option 15 off drops the jab but not
// the 0x80 heavy, and switching option 12 off still leaves the heavy.
TEST(MoveSelection, CategoriesOutsideTheFightAndOptions) {
  struct Case {
    int fighting;
    int option;  // option set to 0, -1 for none
    uint32_t input;
    int32_t expected;
  } cases[] = {
      {1, -1, A1, 0},
      {0, -1, A1, -1},  // 0x40 moves are not candidates outside the fight
      {1, 15, A1, -1},  // option 15 off: moves whose only category is 0x40
      {1, 15, A4, 1},
      {1, 12, A4, 1},
  };
  for (const Case& k : cases) {
    Fixture f;
    f.env.fighting = k.fighting;
    if (k.option >= 0) f.env.options[k.option] = 0;
    f.Push(0);
    f.Push(k.input);
    MoveChoice c;
    const int32_t chosen = f.Select(&c);
    EXPECT_EQ(chosen ? c.moveIndex : -1, k.expected) << k.fighting << " " << k.option;
  }
}

// The poke needs a distance strictly above 1.5: 1.6 picks it, while 1.5 and 0.5 pick nothing,
// since no other move uses raw button 3.
TEST(MoveSelection, DistanceCondition) {
  struct Case {
    float distance;
    int32_t expected;
  } cases[] = {{1.6f, 4}, {1.5f, -1}, {0.5f, -1}};
  for (const Case& k : cases) {
    Fixture f;
    f.env.context.distance = k.distance;
    f.Push(0);
    f.Push(0x40);  // button 3
    MoveChoice c;
    const int32_t chosen = f.Select(&c);
    EXPECT_EQ(chosen ? c.moveIndex : -1, k.expected) << k.distance;
  }
}

// Forty back frames followed by forward and forward+button 2 select the charge move. EndMove
// consumes the charge by setting releaseCount to 10, closing its window, so repeating the motion
// without a new charge selects nothing.
TEST(MoveSelection, ChargeMoveAndItsConsumption) {
  Fixture f;
  MoveChoice c;
  f.Push(L, 40);
  f.Push(R);
  f.Push(R | A2);
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(c.moveIndex, 3);
  f.ci.EndMove(c.move);
  EXPECT_EQ(f.ci.GetChargeState(0).releaseCount, 10);
  f.Push(0);
  f.Push(R);
  f.Push(R | A2);
  EXPECT_EQ(f.Select(&c), 0);  // must charge again
}

// Slot -1 is refused, and ids 1 to 15 land in slots 1 to 15; once those are taken a further add
// returns -1. A cleared slot is reused first. ClearSlots empties slot 7 but slot 0 keeps the base
// list. SetBaseList returns 0 for the list already set and keeps the move; another list returns 1,
// ends the move and cuts the history to one frame.
TEST(MoveSlots, AddClearAndBaseList) {
  Fixture f;
  EXPECT_EQ(f.ci.AddSlot(-1, 0), -1);
  for (int32_t id = 1; id <= 15; ++id) EXPECT_EQ(f.ci.AddSlot(1, id), id);
  EXPECT_EQ(f.ci.AddSlot(1, 0), -1);
  EXPECT_EQ(f.ci.ClearSlot(3), 1);
  EXPECT_EQ(f.ci.AddSlot(1, 9), 3);
  f.ci.ClearSlots();
  EXPECT_EQ(f.ci.GetSlot(7).listIndex, -1);
  EXPECT_EQ(f.ci.GetSlot(0).listIndex, 0);

  MoveChoice c;
  f.Push(0);
  f.Push(A1);
  ASSERT_EQ(f.Select(&c), 1);
  EXPECT_EQ(f.ci.SetBaseList(0), 0);  // same list: nothing changes
  EXPECT_EQ(f.ci.GetCurrentMoveIndex(), 0);
  EXPECT_EQ(f.ci.SetBaseList(1), 1);  // another list ends the move and cuts the history
  EXPECT_EQ(f.ci.GetCurrentMoveIndex(), -1);
  EXPECT_EQ(f.ci.GetOldest(), f.ci.GetNewest());
}

// Reselection reads the ring frame stored with the current move, so the heavy is found again after
// five neutral frames and the stored ring index stays the same.
TEST(MoveSlots, ReselectUsesTheFrameOfTheCurrentMove) {
  Fixture f;
  MoveChoice c;
  f.Push(0);
  f.Push(A4);  // heavy chosen on this frame
  ASSERT_EQ(f.Select(&c), 1);
  const int32_t ring = f.ci.GetCurrentMoveRing();
  f.Push(0, 5);  // the button is long gone
  MoveChoice again;
  EXPECT_EQ(f.ci.ReselectFromBaseList(&again, 1), 1);
  EXPECT_EQ(again.moveIndex, 1);
  EXPECT_EQ(f.ci.GetCurrentMoveRing(), ring);
}

// Eight neutral frames come first so no earlier press or tap is seen. Guard bits 9 and 10 turn a
// back input into guards: back+down with both gives a crouch guard, and with only 9 gives a stand
// guard. Bit 6 alone gives back, including right for side 1, and forward with only bit 6 accepted
// gives -1.
TEST(InputRequests, PriorityAndGuards) {
  const uint32_t all = 0x3fff;
  const uint32_t guards = (1u << 9) | (1u << 10);
  struct Case {
    uint32_t input;
    int side;
    uint32_t accepted;
    int32_t expected;
  } cases[] = {
      {0, 0, all, kRequestNeutral},
      {L | D, 0, guards | (1u << 6), kRequestGuardCrouch},
      {L | D, 0, (1u << 9) | (1u << 6), kRequestGuardStand},
      {L, 0, (1u << 6) | (1u << 9), kRequestGuardStand},  // 6 never with 9 or 10
      {L, 0, 1u << 6, kRequestBack},
      {R, 1, 1u << 6, kRequestBack},
      {U | R, 0, all, kRequestUpForward},
      {U | L, 0, all & ~guards, kRequestUpBack},
      {D, 0, all & ~guards, kRequestDown},
      {R, 0, 1u << 6, -1},
  };
  for (const Case& k : cases) {
    Fixture f;
    f.ci.SetSideToFace(k.side);
    f.Push(0, 8);
    f.Push(k.input);
    EXPECT_EQ(f.ci.SelectRequest(k.accepted), k.expected) << std::hex << k.input << " " << k.accepted;
  }
}

// Forward, neutral, forward is a dash when bit 7 is accepted. With option 4 at 0 it falls back to
// a plain forward request (bit 5), and with option 2 at 0 as well nothing is returned.
TEST(InputRequests, DashAndOptions) {
  Fixture f;
  f.Push(0, 4);
  f.Push(R);
  f.Push(0);
  f.Push(R);
  EXPECT_EQ(f.ci.SelectRequest((1u << 7) | (1u << 5)), kRequestDashForward);
  f.env.options[4] = 0;  // dash forward off
  EXPECT_EQ(f.ci.SelectRequest((1u << 7) | (1u << 5)), kRequestForward);
  f.env.options[2] = 0;
  EXPECT_EQ(f.ci.SelectRequest((1u << 7) | (1u << 5)), -1);
}

// With option 6 at 2 the guard kind decides, not the stick: 2 gives a crouch guard, 0 a stand
// guard, and 5 leaves the held forward to become a forward request.
TEST(InputRequests, AutoGuardIgnoresTheStick) {
  Fixture f;
  f.env.options[6] = 2;
  f.env.guardKind = 2;
  f.Push(R);
  EXPECT_EQ(f.ci.SelectRequest((1u << 9) | (1u << 10) | (1u << 5)), kRequestGuardCrouch);
  f.env.guardKind = 0;
  EXPECT_EQ(f.ci.SelectRequest((1u << 9) | (1u << 10) | (1u << 5)), kRequestGuardStand);
  f.env.guardKind = 5;
  EXPECT_EQ(f.ci.SelectRequest((1u << 9) | (1u << 10) | (1u << 5)), kRequestForward);
}

// Recovery (bit 13) is not requested on neutral frames alone. Buttons 1 and 2 pressed together
// request it three frames later, but no longer after three more frames.
TEST(InputRequests, RecoveryFromTwoButtonsOrDown) {
  Fixture f;
  f.Push(0, 8);
  EXPECT_EQ(f.ci.SelectRequest(1u << 13), -1);
  f.Push(A1 | A2);
  f.Push(0, 3);
  EXPECT_EQ(f.ci.SelectRequest(1u << 13), kRequestRecovery);
  f.Push(0, 3);
  EXPECT_EQ(f.ci.SelectRequest(1u << 13), -1);  // older than six frames
}

// With button 1 just held, IsHoldReleased gives 0 for mask 0x40 and 1 for an empty mask or one
// adding the unheld 0x80. GetNewPressKind gives 1 for new direction presses and 2 once a button is
// newly pressed. Holding down-forward on side 0 counts as holding side 0 only. With buttons 0x80,
// 0x100 and 0x200 pressed, UpdateToggle returns 1 for 0 and 1, and 7 for 7.
TEST(CommandQueries, HoldReleaseNewPressAndToggle) {
  Fixture f;
  f.Push(A1);
  EXPECT_EQ(f.ci.IsHoldReleased(nullptr, 0x40), 0);
  EXPECT_EQ(f.ci.IsHoldReleased(nullptr, 0x40 | 0x80), 1);
  EXPECT_EQ(f.ci.IsHoldReleased(nullptr, 0), 1);
  EXPECT_EQ(f.ci.IsHeld(0x40), 1);
  f.Push(A1 | R);
  EXPECT_EQ(f.ci.GetNewPressKind(), 1);
  f.Push(D);
  EXPECT_EQ(f.ci.GetNewPressKind(), 1);
  f.Push(D | R | A2);
  EXPECT_EQ(f.ci.GetNewPressKind(), 2);
  EXPECT_EQ(f.ci.IsHoldingSide(0), 1);
  EXPECT_EQ(f.ci.IsHoldingSide(1), 0);
  f.Push(0);
  f.Push(0x80 | 0x100 | 0x200);  // last three attack buttons together
  EXPECT_EQ(f.ci.UpdateToggle(0), 1);
  EXPECT_EQ(f.ci.UpdateToggle(1), 1);
  EXPECT_EQ(f.ci.UpdateToggle(7), 7);
}

// Button 1 released one frame back satisfies the record, but not twelve frames later. Option 9 at
// 2 accepts it again and at 0 refuses it, and a null record always gives 0.
TEST(CommandQueries, RecentButtons) {
  Fixture f;
  const uint16_t record[2] = {0x40, kModeButtonAny | kModeButtonReleased};
  f.Push(A1);
  f.Push(0);
  EXPECT_EQ(f.ci.CheckRecentButtons(record), 1);
  f.Push(0, 12);
  EXPECT_EQ(f.ci.CheckRecentButtons(record), 0);
  f.env.options[9] = 2;
  EXPECT_EQ(f.ci.CheckRecentButtons(record), 1);
  f.env.options[9] = 0;
  EXPECT_EQ(f.ci.CheckRecentButtons(record), 0);
  EXPECT_EQ(f.ci.CheckRecentButtons(nullptr), 0);
}

// A CPU player with no controller gets fixed answers whatever is pushed: not held, hold-released,
// toggle 0, and no move selected.
TEST(CommandQueries, CpuPlayerWithoutControllerAnswersDefaults) {
  Fixture f;
  f.ci.SetPlayer(1, kPlayerKindCpu);
  f.Push(A1);
  EXPECT_EQ(f.ci.IsHeld(0x40), 0);
  EXPECT_EQ(f.ci.IsHoldReleased(nullptr, 0x40), 1);
  EXPECT_EQ(f.ci.UpdateToggle(0), 0);
  MoveChoice c;
  EXPECT_EQ(f.Select(&c), 0);
}

}  // namespace
