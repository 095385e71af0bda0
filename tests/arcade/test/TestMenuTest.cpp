/*
 * Each test starts the menu over a scratch backup folder and feeds player 1's switches one frame
 * at a time. It then checks the page shown, the option cursor, the texts drawn and how many config
 * generations the backup store holds. Frame returns the menu's Update result, which is 0 while the
 * menu runs and 1 once it has ended. The option-row tests near the end need no fixture and call
 * the row functions directly.
 */
#include <gtest/gtest.h>

#include "arcade/test/TestMenuFixture.h"
#include "arcade/test/TestOptionRow.h"

namespace {

class TestMenuTest : public TestMenuFixture {};

TEST_F(TestMenuTest, StartsOnTheMainMenuWithEveryPageListed) {
  Start();
  ASSERT_NE(menu_, nullptr);
  EXPECT_EQ(screen_.prepared, 1);
  // Start only prepares the screen; the row texts exist only after the first Update, so this frame
  // has to come before the lookups.
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(PageId(), kTestMainMenu);
  const char* const rows[] = {"SCREEN TEST",    "INPUT TEST",      "SOUND TEST",
                              "JVS STATUS",     "COIN OPTIONS",    "SYSTEM OPTIONS",
                              "NETWORK OPTIONS", "GAME OPTIONS",   "BOOKKEEPING",
                              "BACKUP DATA CLEAR", "EXIT"};
  // The 11 rows sit 16 apart from y 80: row 0 at 80 and EXIT, row 10, at 240. So cursor index 10
  // is EXIT, which the wrap test relies on.
  for (int i = 0; i < 11; ++i) {
    const DrawnText* row = screen_.Find(rows[i]);
    ASSERT_NE(row, nullptr) << rows[i];
    EXPECT_EQ(row->y, 80 + 16 * i);
    EXPECT_EQ(row->x, -216);
    EXPECT_EQ(row->flags, kTextFromCentreX);
  }
  const DrawnText* title = screen_.Find("TEST MODE");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->flags, 34);
  EXPECT_EQ(title->y, 12);
  const DrawnText* version = screen_.Find("VORLAX 4 Ver.1.0 (STD)");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->flags, 294);
  // The cursor is drawn 24 to the left of the row texts (-240 against -216) and at row 0's height.
  const DrawnText* cursor = screen_.Find(">");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->x, -240);
  EXPECT_EQ(cursor->y, 80);
  EXPECT_EQ(cursor->flags, 34);
  // A second start keeps the running menu.
  TestMenu* running = menu_;
  // menu_ is already set, so this call must leave the same object in place and not build a new
  // one.
  Start();
  EXPECT_EQ(menu_, running);
}

TEST_F(TestMenuTest, CursorWrapsBothWaysAndTestMovesDown) {
  Start();
  // UP from row 0 wraps to 10, the last of the 11 rows. TEST from 10 wraps to 0, so TEST moves the
  // cursor like DOWN: DOWN gives 1 and TEST then gives 2.
  Press(kCabinetUp);
  EXPECT_EQ(OptionPage()->Cursor(), 10);
  Press(kCabinetTest);
  EXPECT_EQ(OptionPage()->Cursor(), 0);
  Press(kCabinetDown);
  Press(kCabinetTest);
  EXPECT_EQ(OptionPage()->Cursor(), 2);
  // A held key moves once.
  Frame(kCabinetDown);
  Frame(kCabinetDown);
  EXPECT_EQ(OptionPage()->Cursor(), 3);
}

TEST_F(TestMenuTest, ServiceOrButton1OpenARowAndTheMenuReturnsToTheRowLeft) {
  Start();
  Choose("COIN OPTIONS");
  EXPECT_EQ(PageId(), kTestCoinOptions);
  Choose("EXIT");
  EXPECT_EQ(PageId(), kTestMainMenu);
  // Back on the main menu the cursor returns to 4, the index of COIN OPTIONS in the list above.
  EXPECT_EQ(OptionPage()->Cursor(), 4);
  MoveTo("GAME OPTIONS");
  Press(kCabinetButton1);
  EXPECT_EQ(PageId(), kTestGameOptions);
  // A menu entered from the main menu starts at its top, not on its EXIT row.
  Choose("EXIT");
  Choose("NETWORK OPTIONS");
  EXPECT_EQ(OptionPage()->Cursor(), 0);
}

// ConfigGenerations counts saved files in the backup folder. The two RIGHT presses step the page's
// copy of coinsPerCredit from 1 to 2 to 3. config_ stays at 1 until EXIT copies the value back and
// writes exactly one generation. StoredConfig reloads that generation from disk to prove it was
// saved.
TEST_F(TestMenuTest, LeavingAPageDownwardsSavesAndEnteringDoesNot) {
  Start();
  Choose("COIN OPTIONS");
  EXPECT_EQ(ConfigGenerations(), 0);
  Press(kCabinetRight);
  Press(kCabinetRight);
  EXPECT_EQ(config_.coinsPerCredit, 1) << "the cabinet's record waits until the page is left";
  Choose("EXIT");
  EXPECT_EQ(ConfigGenerations(), 1);
  EXPECT_EQ(config_.coinsPerCredit, 3);
  EXPECT_EQ(StoredConfig().coinsPerCredit, 3);
  // EXIT of the main menu ends the test menu without another save.
  Choose("EXIT");
  EXPECT_EQ(PageId(), kTestExit);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(ConfigGenerations(), 1);
  EXPECT_EQ(screen_.restored, 0);
  // The screen is restored only when the menu is destroyed. Setting menu_ to null after the delete
  // stops the fixture's destructor from deleting it again.
  delete menu_;
  menu_ = nullptr;
  EXPECT_EQ(screen_.restored, 1) << "the game gets its picture area back";
}

TEST_F(TestMenuTest, NetworkSubPagesSaveWhenLeftForNetworkOptions) {
  Start();
  // With answerConnect set, the scripted Connect switches the state to online, so the page sees
  // the connection succeed.
  network_.answerConnect = true;
  Choose("NETWORK OPTIONS");
  Choose("NESYS SETTINGS");
  EXPECT_EQ(PageId(), kTestNesysSettings);
  for (int i = 0; i < 70; ++i) Frame();  // connects after a second
  EXPECT_EQ(network_.connects, 1);
  Press(kCabinetService);  // NESYS ON -> OFF
  for (int i = 0; i < 3; ++i) Frame();
  Choose("EXIT");
  // Leaving this page may take a few more frames. The loop allows up to three and stops as soon as
  // the page changes.
  for (int i = 0; i < 3 && PageId() == kTestNesysSettings; ++i) Frame();
  EXPECT_EQ(PageId(), kTestNetworkOptions);
  // The cursor returns to the row that was left: 0 for NESYS SETTINGS here, and 1 for CLOSE
  // SETTINGS further down.
  EXPECT_EQ(OptionPage()->Cursor(), 0);
  EXPECT_EQ(ConfigGenerations(), 1);
  EXPECT_EQ(StoredConfig().networkService, 0);
  folder_.Clock().Advance(1);  // a generation a second
  Choose("CLOSE SETTINGS");
  Choose("EXIT");
  EXPECT_EQ(PageId(), kTestNetworkOptions);
  EXPECT_EQ(OptionPage()->Cursor(), 1);
  // The count reaches 2 only because the clock moved on a second, so the second save gets a
  // generation of its own.
  EXPECT_EQ(ConfigGenerations(), 2);
}

TEST_F(TestMenuTest, AnUnknownPageLeavesNoPageAndEndsTheMenu) {
  Start();
  // 11 is no known page id, so no page is opened. Update with no page returns 1, which ends the
  // menu.
  menu_->OpenPage(11);
  EXPECT_EQ(menu_->Page(), nullptr);
  EXPECT_EQ(menu_->Update(), 1);
}

TEST_F(TestMenuTest, MissingServicesMakeNoMenu) {
  services_.sound = nullptr;
  // With one service missing, Start builds no menu. The fixture's destructor then deletes a null
  // pointer, which does nothing.
  Start();
  EXPECT_EQ(menu_, nullptr);
}

// ---- option rows ----

TEST(TestOptionRowTest, ValuesWrapAtBothEnds) {
  // This row runs from 1 to 9. Stepping up from 9 gives 1, stepping down from 1 gives 9, and
  // FormatValue puts the suffix after the number.
  TestOptionRow row = TestOptionRow::Number("COIN", " COIN(S)", 1, 1, 9);
  row.value = 9;
  row.Step(+1);
  EXPECT_EQ(row.value, 1);
  row.Step(-1);
  EXPECT_EQ(row.value, 9);
  char text[32];
  row.FormatValue(text, sizeof text);
  EXPECT_STREQ(text, "9 COIN(S)");
  EXPECT_FALSE(row.IsAction());
  EXPECT_TRUE(TestOptionRow::Action("EXIT").IsAction());
}

TEST(TestOptionRowTest, StoredValuesMapThroughTheNameTable) {
  static const TestValueName kRounds[] = {{1, "1"}, {3, "3"}, {5, "5"}, {7, "7"}};
  // value holds an index into the table, not the stored number, so maximum is 3, the last index.
  // The 3 passed here is stored value 3, which sits at index 1, the expected defaultValue.
  TestOptionRow row = TestOptionRow::Named("CPU ROUND", "", kRounds, 3);
  EXPECT_EQ(row.defaultValue, 1);
  EXPECT_EQ(row.maximum, 3);
  struct Case {
    int32_t stored;
    int32_t index;
    int32_t back;
  };
  // A stored value missing from the table, such as 4 or -1, falls back to index 0 and so reads
  // back as 1.
  const Case cases[] = {{1, 0, 1}, {3, 1, 3}, {7, 3, 7}, {4, 0, 1}, {-1, 0, 1}};
  for (const Case& c : cases) {
    row.SetStoredValue(c.stored);
    EXPECT_EQ(row.value, c.index) << c.stored;
    EXPECT_EQ(row.StoredValue(), c.back) << c.stored;
  }
  // Two entries storing the same value: the higher index wins.
  static const TestValueName kTwice[] = {{0, "A"}, {0, "B"}};
  TestOptionRow twice = TestOptionRow::Named("X", "", kTwice, 0);
  twice.SetStoredValue(0);
  EXPECT_EQ(twice.value, 1);
}

// The value column is drawn at x 48. Its colour is white while the value equals the default and
// kTestChanged once SERVICE steps it from 1 to 2.
TEST_F(TestMenuTest, RowColoursShowDefaultChangedAndDisabled) {
  Start();
  Choose("COIN OPTIONS");
  Frame();
  EXPECT_EQ(screen_.Find("1 COIN(S)")->colour, kTestWhite);
  Press(kCabinetService);  // SERVICE on a value row steps it up
  Frame();
  const DrawnText* changed = screen_.Find("2 COIN(S)");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->colour, kTestChanged);
  EXPECT_EQ(changed->x, 48);
  EXPECT_EQ(PageId(), kTestCoinOptions);
  // CONTINUE is limited to 1..2 now; COIN 1 would fix it at 1 and grey it.
  Press(kCabinetLeft);
  Frame();
  EXPECT_EQ(screen_.Find("CONTINUE")->colour, kTestGrey);
}

}  // namespace
