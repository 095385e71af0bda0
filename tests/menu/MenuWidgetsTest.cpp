// The menu widgets over the sample menu content: the card dialog's delays and choices, the
// caption, the countdown's display, the user plate by profile, and the texts they render.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
#include "menu/CardCaption.h"
#include "menu/CardDialog.h"
#include "menu/CountdownTimer.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuText.h"
#include "menu/UserPlate.h"
#include "scene/PlayerSetup.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/menu/TestPads.h"
#include "tools/datagen/UserContent.h"

namespace {

// The buffer is null-terminated by CentreMenuName, so the string stops at the centred name.
std::u16string Centred(const char16_t* name) {
  char16_t out[kMenuNameUnits];
  CentreMenuName(name, out);
  return out;
}

// Full-width characters count two columns and ASCII characters one, and the padding is half-width
// spaces. "ABC" takes 3 columns, so (20 − 3) / 2 = 8 spaces. An empty or null name becomes the
// 14-column full-width NO NAME with 3 spaces. Input over 20 characters is cut to 20, and a name
// wider than 20 columns is left unpadded.
TEST(MenuTextTest, NamesAreCentredInTwentyColumns) {
  EXPECT_EQ(Centred(u"ＡＢＣＤＥＦＧＨＩＪ"), u"ＡＢＣＤＥＦＧＨＩＪ") << "20 columns: no padding";
  EXPECT_EQ(Centred(u""), u"   ＮＯ　ＮＡＭＥ") << "14 columns: 3 spaces";
  EXPECT_EQ(Centred(nullptr), u"   ＮＯ　ＮＡＭＥ");
  EXPECT_EQ(Centred(u"ABC"), u"        ABC");
  EXPECT_EQ(Centred(u"ABCDEFGHIJKLMNOPQRSTUVWXY"), u"ABCDEFGHIJKLMNOPQRST") << "at most 20 characters";
  EXPECT_EQ(Centred(u"ＡＢＣＤＥＦＧＨＩＪＫ"), u"ＡＢＣＤＥＦＧＨＩＪＫ") << "wider than the field: no padding";
}

std::u16string RecordText(int32_t wins, int32_t losses, bool onlyCount) {
  char16_t out[kMenuRecordUnits];
  FormatMenuRecord(wins, losses, onlyCount, out);
  return out;
}

// The total games (wins + losses) and the wins are each right-aligned in five columns, followed by
// the rate to two decimals. MenuWinRate returns hundredths of a percent, rounded. So 1 of 3 gives
// 3333 and 2 of 3 gives 6667 (66.67). Negative wins give 0, and 200000 wins with no losses give
// 10000. onlyCount prints just the game count after a label.
TEST(MenuTextTest, RecordsAndRates) {
  EXPECT_EQ(RecordText(0, 0, false), u"    0戦    0勝（0.00％）");
  EXPECT_EQ(RecordText(3, 1, false), u"    4戦    3勝（75.00％）");
  EXPECT_EQ(RecordText(2, 1, false), u"    3戦    2勝（66.67％）");
  EXPECT_EQ(RecordText(12345, 0, false), u"12345戦12345勝（100.00％）");
  EXPECT_EQ(RecordText(3, 1, true), u"\u3000\u3000\u3000\u3000試合数     4戦");
  EXPECT_EQ(MenuWinRate(1, 2), 3333);
  EXPECT_EQ(MenuWinRate(-5, 0), 0);
  EXPECT_EQ(MenuWinRate(200000, 0), 10000);
}

// A line feed goes after the 20th character. Empty input becomes the full-width NO COMMENT. Longer
// input is cut to 40 characters, so the 60 letters here come out as 40 plus one line feed.
TEST(MenuTextTest, CommentsBreakAfterTwentyCharacters) {
  char16_t out[kMenuCommentUnits];
  BreakMenuComment(u"ABCDEFGHIJKLMNOPQRSTUVWXY", out);
  EXPECT_EQ(std::u16string(out), u"ABCDEFGHIJKLMNOPQRST\nUVWXY");
  BreakMenuComment(u"", out);
  EXPECT_EQ(std::u16string(out), u"ＮＯ　ＣＯＭＭＥＮＴ");
  char16_t long40[61] = {};
  for (int i = 0; i < 60; ++i) long40[i] = u'A' + (i % 26);
  BreakMenuComment(long40, out);
  EXPECT_EQ(std::u16string(out).size(), 41u) << "40 characters and one line feed";
}

// Each test gets a new sprite list. Load waits until the widget reports its content loaded, and
// Listed counts the nodes in the list.
class MenuWidgetsTest : public DeviceTest {
 protected:
  void SetUp() override {
    list = SpriteList::Create();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override { list->Release(); }
  template <typename Widget>
  void Load(Widget& widget) {
    ASSERT_TRUE(MenuData::WaitFor([&] { return widget.IsLoaded(); }));
  }
  int32_t Listed() const { return list->Count(); }

  MenuData data;
  SpriteList* list = nullptr;
};

TEST_F(MenuWidgetsTest, TheDialogIgnoresChoicesWhileOpeningAndClosesAfterEight) {
  CardDialog dialog;
  dialog.Open(1);
  Load(dialog);
  ASSERT_TRUE(dialog.Bind(list, (1u << 16) + 128));
  PressPad pad;
  dialog.SetInput(&pad);
  std::memcpy(dialog.playerName, u"RYO", 8);
  // The dialog's public fields are set by hand: a count of 7, shown and input on, and kind 12.
  // Show then draws them.
  dialog.count = 7;
  dialog.shown = 1;
  dialog.kind = 12;
  dialog.inputEnabled = 1;
  dialog.Show(1, 2, true);
  EXPECT_EQ(dialog.GetResult(), kCardResultWaiting);
  EXPECT_EQ(dialog.GetCursor(), 0);
  const int32_t shown = Listed();
  EXPECT_GE(shown, 7) << "frame, title, text, name, yes/no, rest and count";
  // The track's frame keeps its frame number in the upper 16 bits, so the count node shows frame
  // 7.
  EXPECT_EQ(dialog.GetNode(kCardCount)->GetChild(1)->GetSprite()->GetTrack(3).frame >> 16, 7);
  // Input is ignored for the first 10 updates. After that, 0x8 moves the cursor to 1 and switches
  // the yes/no sprite to frame 1. Then 0x20 picks No, adds one flash node and starts an 8-update
  // close delay.
  pad.pressed = 0x10;
  for (int i = 0; i < 10; ++i) dialog.Update();
  EXPECT_EQ(dialog.GetResult(), kCardResultWaiting) << "the first 10 frames ignore the buttons";
  pad.pressed = 0x8;
  dialog.Update();
  EXPECT_EQ(dialog.GetCursor(), 1);
  EXPECT_EQ(dialog.GetNode(kCardYesNo)->GetSprite()->GetTrack(3).frame >> 16, 1);
  pad.pressed = 0x20;
  dialog.Update();
  EXPECT_EQ(dialog.GetResult(), kCardResultNo);
  EXPECT_EQ(dialog.GetCloseDelay(), 8);
  EXPECT_EQ(Listed(), shown + 1) << "the chosen button's flash";
  pad.pressed = 0x4;
  // Further presses are ignored during the delay. After 7 updates the dialog is still shown, and
  // the 8th closes it: kind becomes -1 and the list empties.
  for (int i = 0; i < 7; ++i) dialog.Update();
  EXPECT_EQ(dialog.GetCursor(), 1) << "no moves after the choice";
  EXPECT_EQ(dialog.shown, 1);
  dialog.Update();
  EXPECT_EQ(dialog.shown, 0);
  EXPECT_EQ(dialog.GetResult(), kCardResultClosed);
  EXPECT_EQ(dialog.kind, -1);
  EXPECT_EQ(Listed(), 0);
}

TEST_F(MenuWidgetsTest, TheCaptionShowsOneMessageAtATime) {
  CardCaption caption;
  caption.Open(0);
  Load(caption);
  ASSERT_TRUE(caption.Bind(list, 64));
  // Each Show replaces the current message, so the list keeps two nodes whatever the kind. Hide
  // clears both and sets the kind to -1.
  caption.Show(1);
  EXPECT_EQ(caption.GetKind(), 1);
  EXPECT_EQ(Listed(), 2);
  caption.Show(7);
  EXPECT_EQ(caption.GetKind(), 7);
  EXPECT_EQ(Listed(), 2);
  caption.Hide();
  EXPECT_EQ(caption.GetKind(), -1);
  EXPECT_EQ(Listed(), 0);
}

TEST_F(MenuWidgetsTest, TheCountdownShowsWholeSeconds) {
  MenuLayout layout(kMenuSlotCharaSelect);
  ASSERT_TRUE(MenuData::WaitFor([&] { return layout.IsLoaded(); }));
  layout.Acquire();
  CountdownTimer timer;
  // A count of 6000 frames is refused, while 1859 is accepted.
  EXPECT_FALSE(timer.Start(&layout, list, 6000, 8));
  ASSERT_TRUE(timer.Start(&layout, list, 1859, 8));
  timer.SetDisplay(0);
  timer.SetPaused(false);
  auto shown = [&] {
    LayoutNode* node = nullptr;
    list->ForEachSelected(8, kMatchEqual, [&](LayoutNode* n) { node = n; });
    const int32_t units = node->GetChild(0)->GetSprite()->GetTrack(3).frame >> 16;
    const int32_t tens = node->GetChild(1)->GetSprite()->GetTrack(3).frame >> 16;
    return tens * 10 + units;
  };
  // The display shows remaining frames / 60. 1859 down to 1800 remaining shows 30, and the 60th
  // update leaves 1799, which shows 29. The remaining count stops at 0 rather than going below it.
  for (int i = 0; i < 59; ++i) {
    timer.Update();
    ASSERT_EQ(shown(), 30) << i;
  }
  timer.Update();
  EXPECT_EQ(shown(), 29);
  for (int i = 0; i < 1800; ++i) timer.Update();
  EXPECT_EQ(timer.GetRemaining(), 0);
  EXPECT_EQ(shown(), 0) << "00";
  // Switching the display to 1 leaves one node in the list, and the digits still read 00.
  timer.SetDisplay(1);
  EXPECT_EQ(list->Count(), 1);
  timer.Update();
  EXPECT_EQ(shown(), 0);
}

// Any card id makes the plate show a profile, and the title index goes into cardNumber6. The
// copies are sized with their terminators: "KAEDE" is 6 UTF-16 units (12 bytes) and "NIGHT OWLS"
// is 11 units (22 bytes).
void CardProfile(PlayerSetup& player, int32_t title) {
  player.Reset();
  std::memcpy(player.cardId, "1234567890123456", 16);
  std::memcpy(player.playerName, u"KAEDE", 12);
  std::memcpy(player.guildName, u"NIGHT OWLS", 22);
  player.cardNumber6 = static_cast<int16_t>(title);
  player.cardNumber5 = 2;
  player.playerClass = 3;
  player.cardWins = 30;
  player.cardLosses = 10;
  player.battlePoints = 12345;
  player.playerPoints = 678;
  player.cardValue1 = 42;
  player.recordDisplay = 1;
}

TEST_F(MenuWidgetsTest, ThePlateShowsACardHoldersProfile) {
  ASSERT_TRUE(MenuData::WaitFor([] { return UserAssetBank::Instance()->AllLoaded(); }));
  PlayerSetup player;
  UserPlate plate;
  plate.Open(0, kPlateSelect);
  ASSERT_TRUE(MenuData::WaitFor([&] { return plate.IsReadyToBind(); }));
  ASSERT_TRUE(plate.Bind(list, 512));
  plate.profile = &player;
  plate.SetState(0);
  // A default PlayerSetup has no card, so the state stays -1.
  EXPECT_EQ(plate.GetState(), -1) << "no card, no plate";
  CardProfile(player, 1);
  plate.SetState(0);
  EXPECT_EQ(plate.GetState(), 0);
  EXPECT_GE(Listed(), 6) << "plate, class, name, numbers, record";
  // The class sprite's frame follows playerClass (3).
  EXPECT_EQ(plate.GetNode(kPlateClass)->GetSprite()->GetTrack(3).frame >> 16, 3);
  EXPECT_EQ(plate.GetNode(kPlateFrameTop), nullptr) << "the select plate has no upper part";
  for (int i = 0; i < 20; ++i) plate.Update();
  // After 20 updates the lower frame has slid to x = 0.
  EXPECT_FLOAT_EQ(plate.GetNode(kPlateFrameUnder)->GetTransform().x, 0.0f) << "slid in";
  plate.SetState(-1);
  EXPECT_EQ(Listed(), 0);
}

TEST_F(MenuWidgetsTest, TheVersusPlateAddsTheTitleWithItsEffectAndTheGuild) {
  ASSERT_TRUE(MenuData::WaitFor([] { return UserAssetBank::Instance()->AllLoaded(); }));
  const std::vector<int16_t> effects = datagen::UserTitleEffects();
  // The search finds the first title whose effect entry is non-negative, so the plate gets an
  // effect node.
  int32_t shining = 0;
  while (effects[shining] < 0) ++shining;
  PlayerSetup player;
  CardProfile(player, shining);
  UserPlate plate;
  plate.Open(1, kPlateVersus);
  ASSERT_TRUE(MenuData::WaitFor([&] { return plate.IsReadyToBind(); }));
  ASSERT_TRUE(plate.Bind(list, (1u << 16) + 512));
  plate.profile = &player;
  plate.SetState(0);
  ASSERT_NE(plate.GetEffectNode(), nullptr);
  EXPECT_TRUE(list->Contains(plate.GetNode(kPlateTitle)));
  EXPECT_TRUE(list->Contains(plate.GetNode(kPlateGuildFlag)));
  EXPECT_TRUE(list->Contains(plate.GetNode(kPlateGuildName)));
  for (int i = 0; i < 5; ++i) plate.Update();
  // With the guild name emptied and the plate shown again, the guild frame is left out of the
  // list.
  player.guildName[0] = 0;
  plate.SetState(-1);
  plate.SetState(0);
  EXPECT_FALSE(list->Contains(plate.GetNode(kPlateGuildFrame))) << "no guild, no guild part";
}

}  // namespace
