/*
 * Exercises the cabinet input and name entry code through their public calls.
 * CabinetInput::RawMask packs a board's switch bytes into one 32-bit mask, and SplitMasks turns
 * one or two such masks into two per-player masks. Feed stores a player's mask, and Rising and the
 * test-key queries are read from the change between two Feeds. NameEntry is driven one Update per
 * frame, from Start through entering to confirmed or timed out, and the tests read its name,
 * wheel, clock and output line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "arcade/input/CabinetInput.h"
#include "arcade/input/NameEntry.h"

namespace {

// Byte 0 holds the cabinet-wide TEST bit, player 1 begins at byte 1, and player 2 begins at byte 1
// + bytesPerPlayer. Player 2's bits land from bit 20 upward: with two bytes per player, 0x80 in
// byte 3 gives bit 20 and 0x10 in byte 4 gives bit 31.
TEST(CabinetInputTest, SwitchBytesToRawMask) {
  struct Case {
    uint8_t bytes[5];
    int bytesPerPlayer;
    uint32_t raw;
  };
  const Case cases[] = {
      {{0x80, 0, 0, 0, 0}, 2, kCabinetTest},
      {{0, 0x80, 0, 0, 0}, 2, kCabinetStart},
      {{0, 0x40, 0, 0, 0}, 2, kCabinetService},
      {{0, 0x21, 0, 0, 0}, 2, kCabinetUp | kCabinetButton2},
      {{0, 0x1E, 0, 0, 0}, 2, kCabinetDown | kCabinetLeft | kCabinetRight | kCabinetButton1},
      {{0, 0, 0xF0, 0, 0}, 2, kCabinetButton3 | kCabinetButton4 | kCabinetButton5 | kCabinetButton6},
      {{0, 0, 0x0F, 0, 0}, 2, 0},  // the low nibble of the second byte is not read
      {{0, 0, 0, 0x80, 0x10}, 2, (1u << 20) | (1u << 31)},  // 2P START and BUTTON6
  };
  for (const Case& c : cases) {
    // Zeroed 16-byte buffer, so any byte RawMask reads beyond the case's five is 0.
    uint8_t bytes[16] = {};
    for (int i = 0; i < 5; ++i) bytes[i] = c.bytes[i];
    EXPECT_EQ(CabinetInput::RawMask(bytes, c.bytesPerPlayer), c.raw) << std::hex << c.raw;
  }
  uint8_t three[16] = {0, 0, 0, 0, 0x80};  // three bytes per player: 2P starts at byte 4
  EXPECT_EQ(CabinetInput::RawMask(three, 3), 1u << 20);
}

// With one board, bits 20 and up become player 2's mask and TEST goes to both players. With two
// boards, each mask goes to its own player and bit 20 of the first board is dropped. A count of 0
// clears both masks.
TEST(CabinetInputTest, OneBoardFeedsBothPlayersAndTwoBoardsOneEach) {
  uint32_t masks[2];
  const uint32_t single = kCabinetTest | kCabinetStart | (1u << 20) | (1u << 31);
  CabinetInput::SplitMasks(&single, 1, masks);
  EXPECT_EQ(masks[0], kCabinetTest | kCabinetStart);
  EXPECT_EQ(masks[1], kCabinetTest | kCabinetStart | kCabinetButton6);
  const uint32_t two[2] = {kCabinetStart | (1u << 20), kCabinetService | kCabinetTest};
  CabinetInput::SplitMasks(two, 2, masks);
  EXPECT_EQ(masks[0], kCabinetStart);
  EXPECT_EQ(masks[1], kCabinetService | kCabinetTest);
  CabinetInput::SplitMasks(two, 0, masks);
  EXPECT_EQ(masks[0] | masks[1], 0u);
}

// Rising gives the bits set in this Feed that were clear in the previous Feed for that player.
// TestKeySelect follows a rising BUTTON1. TestKeyExit follows START and BUTTON1 rising in the same
// frame, or a rising TEST. Player 2 is out of range and yields 0.
TEST(CabinetInputTest, RisingEdgesAndTestKeys) {
  CabinetInput input;
  input.Feed(kCabinetStart, 0);
  EXPECT_EQ(input.Rising(0), kCabinetStart);
  EXPECT_EQ(input.TestKeyExit(), 0);
  input.Feed(kCabinetStart | kCabinetButton1, 0);
  EXPECT_EQ(input.Rising(0), kCabinetButton1);
  EXPECT_EQ(input.TestKeySelect(), 1);
  EXPECT_EQ(input.TestKeyExit(), 0);  // START did not rise with it
  input.Feed(0, 0);
  input.Feed(kCabinetStart | kCabinetButton1, 0);
  EXPECT_EQ(input.TestKeyExit(), 1);
  input.Feed(kCabinetTest, 0);
  EXPECT_EQ(input.TestKeyExit(), 1);
  EXPECT_EQ(input.Rising(2), 0u);
}

// Places 11 to 13 take TH, while 21 to 23 take ST, ND and RD; places 0 and 100 give an empty text.
// The output line is the rank text, underscores for the three letters not yet entered, and a
// trailing space.
TEST(NameEntryTest, RankTexts) {
  const struct {
    int32_t place;
    const char* text;
  } cases[] = {{1, "1ST "},   {2, "2ND "},   {3, "3RD "},   {4, "4TH "},   {11, "11TH "},
               {12, "12TH "}, {13, "13TH "}, {21, "21ST "}, {22, "22ND "}, {23, "23RD "},
               {0, ""},       {100, ""}};
  for (const auto& c : cases) {
    NameEntry entry;
    entry.Start(0, c.place, 600);
    EXPECT_STREQ(entry.GetRankText(), c.text) << c.place;
  }
  NameEntry entry;
  entry.Start(0, 2, 600);
  EXPECT_STREQ(entry.GetOutputLine(), "2ND ___ ");
}

class NameEntryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    entry_.Start(0, 1, 600);
    entry_.Update(0);  // started → entering
  }
  // Turns the wheel to a letter and picks it.
  void Enter(char letter) {
    while (NameEntry::WheelSymbol(entry_.GetWheel()) != letter) entry_.Update(kCabinetDown);
    // Every Update, whether a turn or a pick, costs one frame of the clock.
    entry_.Update(kCabinetButton1);
  }
  NameEntry entry_;
};

// The first letter picked at a position adds 420 to the clock. Deleting it and filling the same
// position again adds nothing.
TEST_F(NameEntryRun, LettersGiveTimeOnceAndTheEndConfirms) {
  const int32_t before = entry_.GetTimeLeft();
  Enter('B');
  // One frame per turn plus the pick: 2 frames, +420 for the first position.
  EXPECT_EQ(entry_.GetTimeLeft(), before - 2 + 420);
  EXPECT_STREQ(entry_.GetName(), "B");
  // Delete and enter again at the same position: no second bonus.
  while (entry_.GetWheel() != NameEntry::kDeleteSymbol) entry_.Update(kCabinetUp);
  // BUTTON2 with the wheel on the delete symbol removes the last letter.
  entry_.Update(kCabinetButton2);
  EXPECT_EQ(entry_.GetLetterCount(), 0);
  const int32_t afterDelete = entry_.GetTimeLeft();
  // From delete, turning down passes the end symbol and then reaches A.
  entry_.Update(kCabinetDown);
  entry_.Update(kCabinetDown);  // "A"
  // BUTTON3 also picks: three frames at no bonus, hence afterDelete - 3.
  entry_.Update(kCabinetButton3);
  EXPECT_EQ(entry_.GetTimeLeft(), afterDelete - 3);
  Enter('C');
  Enter('E');
  EXPECT_EQ(entry_.GetLetterCount(), 3);
  // After the third letter the wheel moves by itself to the end symbol, where BUTTON6 confirms.
  EXPECT_EQ(entry_.GetWheel(), NameEntry::kEndSymbol);
  EXPECT_STREQ(entry_.GetName(), "ACE");
  entry_.Update(kCabinetButton6);
  EXPECT_EQ(entry_.GetState(), kNameEntryConfirmed);
  EXPECT_STREQ(entry_.GetOutputLine(), "1ST ACE ");
}

// Turning up from A passes end and delete to the last symbol, at index 28, and turning down from
// there returns to delete. Once three letters are entered the wheel holds only end and delete, so
// each turn toggles between them.
TEST_F(NameEntryRun, WheelWrapsAndShrinksWithThreeLetters) {
  entry_.Update(kCabinetUp);  // A → end
  entry_.Update(kCabinetUp);  // → delete
  entry_.Update(kCabinetUp);  // → "."
  EXPECT_EQ(entry_.GetWheel(), 28);
  entry_.Update(kCabinetDown);
  EXPECT_EQ(entry_.GetWheel(), NameEntry::kDeleteSymbol);
  for (char c : {'X', 'Y', 'Z'}) Enter(c);
  entry_.Update(kCabinetUp);  // end → delete
  EXPECT_EQ(entry_.GetWheel(), NameEntry::kDeleteSymbol);
  entry_.Update(kCabinetUp);  // delete → end
  EXPECT_EQ(entry_.GetWheel(), NameEntry::kEndSymbol);
}

// A name that is blocked is still confirmed, but it is replaced by one of the default names.
// IsBlocked compares the exact text, so lowercase and a four-letter string are not matched.
TEST_F(NameEntryRun, BlockedWordsAndEmptyNamesBecomeADefaultName) {
  for (char c : {'A', 'A', 'A'}) Enter(c);
  entry_.Update(kCabinetButton1);
  EXPECT_EQ(entry_.GetState(), kNameEntryConfirmed);
  const std::string name = entry_.GetName();
  EXPECT_TRUE(name == "MOR" || name == "BEK") << name;
  EXPECT_TRUE(NameEntry::IsBlocked("XX"));
  EXPECT_FALSE(NameEntry::IsBlocked("xx"));
  EXPECT_FALSE(NameEntry::IsBlocked("AAAA"));
}

// With 3 units of time, five empty frames run out the clock and the empty name takes a default.
// The output line keeps the place given to Start, here 5TH.
TEST(NameEntryTest, TimedOutEmptyEntryGetsADefaultName) {
  NameEntry entry;
  entry.Start(1, 5, 3);
  for (int frame = 0; frame < 5; ++frame) entry.Update(0);
  EXPECT_EQ(entry.GetState(), kNameEntryTimedOut);
  const std::string name = entry.GetName();
  EXPECT_TRUE(name == "MOR" || name == "BEK") << name;
  EXPECT_EQ(std::string(entry.GetOutputLine()), "5TH " + name + " ");
  // A negative time never runs out.
  entry.Start(1, 5, -1);
  // A negative time means 50 frames pass with the state still entering.
  for (int frame = 0; frame < 50; ++frame) entry.Update(0);
  EXPECT_EQ(entry.GetState(), kNameEntryEntering);
}

}  // namespace
