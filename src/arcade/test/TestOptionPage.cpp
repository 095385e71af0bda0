/*
 * Runs the list pages of the test menu. Rows are added together with the page each one leads to.
 * Once a frame UpdateRows reads the cabinet keys, which move the cursor, step a value or select a
 * row, and then redraws every row and the cursor. Menu pages build one action row per table entry
 * and put the cursor on the row leading back to the page that was left. The main menu also prints
 * the program's title, version and region at the bottom.
 */
#include "arcade/test/TestOptionPage.h"

#include <iterator>

#include "arcade/input/CabinetInput.h"
#include "arcade/test/TestScreen.h"

namespace {

constexpr int32_t kFirstRowY = 80;
constexpr int32_t kRowPitch = 16;
constexpr int32_t kCaptionX = -216;
constexpr int32_t kValueX = 48;
constexpr int32_t kCursorX = -240;

}  // namespace

// Fills the next free slot and returns its index. Once 16 rows exist, both the row and its target
// are dropped and -1 comes back, so a seventeenth menu entry never appears.
int32_t TestOptionPage::AddRow(const TestOptionRow& row, int32_t target) {
  if (rowCount_ >= kMaxRows) return -1;
  rows_[rowCount_] = row;
  targets_[rowCount_] = target;
  return rowCount_++;
}

void TestOptionPage::PlaceCursorOn(int32_t page) {
  cursor_ = 0;
  // Coming back from a page below this one (the main menu) starts at the top.
  if (page <= Id()) return;
  // The last row whose target matches wins. Example: returning from DAILY HISTOGRAM (19) to
  // BOOKKEEPING (10) puts the cursor on row 1. A page that no row leads to leaves it on row 0.
  for (int32_t i = 0; i < rowCount_; ++i) {
    if (targets_[i] == page) cursor_ = i;
  }
}

// Action rows are skipped; their value is already 0.
void TestOptionPage::ResetValuesToDefaults() {
  for (int32_t i = 0; i < rowCount_; ++i) {
    if (!rows_[i].IsAction()) rows_[i].value = rows_[i].defaultValue;
  }
}

// A row added without a target returns 0, so selecting it keeps the page where it is.
int32_t TestOptionPage::Select(int32_t row) { return targets_[row]; }

int32_t TestOptionPage::UpdateRows() {
  // While busy_ is nonzero, keys are ignored and the result is 0, but the rows are still drawn.
  const int32_t result = busy_ == 0 ? HandleKeys() : 0;
  DrawRows();
  return result;
}

// Uses rising edges of player 0, so each key acts once per press. Only one action is taken per
// frame, checked in this order: UP, then DOWN or TEST, then the row's own keys.
int32_t TestOptionPage::HandleKeys() {
  if (rowCount_ == 0) return 0;
  CabinetInput& input = CabinetInput::Instance();
  const uint32_t rising = input.Rising(0);
  if ((rising & kCabinetUp) != 0) {
    // Wraps to the last row: with 5 rows, the cursor on row 0 goes to row 4.
    cursor_ = cursor_ > 0 ? cursor_ - 1 : rowCount_ - 1;
    return 0;
  }
  if ((rising & (kCabinetDown | kCabinetTest)) != 0) {
    // With 5 rows, the cursor on row 4 goes back to row 0.
    cursor_ = cursor_ + 1 < rowCount_ ? cursor_ + 1 : 0;
    return 0;
  }
  TestOptionRow& row = rows_[cursor_];
  // The cursor can rest on a disabled row, but it neither steps nor selects.
  if (row.enabled == 0) return 0;
  // Action rows ignore LEFT and RIGHT and answer only the select key.
  if (row.IsAction()) return input.TestKeySelect() != 0 ? Select(cursor_) : 0;
  if ((rising & (kCabinetRight | kCabinetService)) != 0) {
    row.Step(+1);
    // Change runs after the step, so an override sees the new value.
    Change(cursor_);
  } else if ((rising & kCabinetLeft) != 0) {
    row.Step(-1);
    Change(cursor_);
  } else if (input.TestKeySelect() != 0) {
    return Select(cursor_);
  }
  return 0;
}

void TestOptionPage::DrawRows() {
  TestScreen& screen = Screen();
  for (int32_t i = 0; i < rowCount_; ++i) {
    TestOptionRow& row = rows_[i];
    // Rows are 16 pixels apart from y 80; row 3 is drawn at 80 + 48 = 128.
    const int32_t y = kFirstRowY + kRowPitch * i;
    // Drawing also repairs the row: a value outside its range goes back to the default before it
    // is shown.
    if (row.value < row.minimum || row.value > row.maximum) row.value = row.defaultValue;
    // Grey for a disabled row overrides the colour that marks a value differing from its default.
    uint32_t colour = row.value == row.defaultValue ? kTestWhite : kTestChanged;
    if (row.enabled == 0) colour = kTestGrey;
    screen.Text(kTextFromCentreX, kCaptionX, y, row.caption, colour);
    if (row.IsAction()) continue;
    char value[64];
    row.FormatValue(value, sizeof value);
    screen.Text(kTextFromCentreX, kValueX, y, value, colour);
  }
  if (rowCount_ > 0) {
    // The cursor sits at x -240, left of the captions at -216.
    screen.Text(kTextCentred, kCursorX, kFirstRowY + kRowPitch * cursor_, ">", kTestWhite);
  }
}

// PlaceCursorOn calls Id(). That call is made here, after id_ is set, so it returns this menu's
// id.
TestMenuListPage::TestMenuListPage(TestMenu& menu, int32_t id, const char* title,
                                   const TestMenuEntry* entries, int32_t count, int32_t from)
    : TestOptionPage(menu), id_(id), title_(title) {
  for (int32_t i = 0; i < count; ++i) AddRow(TestOptionRow::Action(entries[i].caption), entries[i].target);
  PlaceCursorOn(from);
}

// The title is drawn after the rows.
int32_t TestMenuListPage::Update() {
  const int32_t result = UpdateRows();
  DrawTitle(title_);
  return result;
}

namespace {

// Eleven entries, which fit within the sixteen-row limit.
constexpr TestMenuEntry kMainMenu[] = {
    {"SCREEN TEST", kTestScreen},
    {"INPUT TEST", kTestInput},
    {"SOUND TEST", kTestSound},
    {"JVS STATUS", kTestJvsStatus},
    {"COIN OPTIONS", kTestCoinOptions},
    {"SYSTEM OPTIONS", kTestSystemOptions},
    {"NETWORK OPTIONS", kTestNetworkOptions},
    {"GAME OPTIONS", kTestGameOptions},
    {"BOOKKEEPING", kTestBookkeeping},
    {"BACKUP DATA CLEAR", kTestBackupClear},
    {"EXIT", kTestExit},
};

// EXIT leads to the main menu, whose id is lower than this page's.
constexpr TestMenuEntry kNetworkOptions[] = {
    {"NESYS SETTINGS", kTestNesysSettings},
    {"CLOSE SETTINGS", kTestCloseSettings},
    {"EXIT", kTestMainMenu},
};

constexpr TestMenuEntry kBookkeepingMenu[] = {
    {"SUMMARY", kTestSummary},
    {"DAILY HISTOGRAM", kTestDailyHistogram},
    {"MONTHLY HISTOGRAM", kTestMonthlyHistogram},
    {"CHARACTER USAGE", kTestCharacterUsage},
    {"VS DIAGRAM", kTestVsDiagram},
    {"EXIT", kTestMainMenu},
};

// Element count as the pointer difference between the table's end and its start.
constexpr int32_t Count(const TestMenuEntry* begin, const TestMenuEntry* end) {
  return static_cast<int32_t>(end - begin);
}

constexpr const char kProductTitle[] = "VORLAX 4";
constexpr const char kVersion[] = "1.0";
constexpr const char kRegion[] = "STD";

}  // namespace

TestMainMenuPage::TestMainMenuPage(TestMenu& menu, int32_t from)
    : TestMenuListPage(menu, kTestMainMenu, "TEST MODE", kMainMenu,
                       Count(std::begin(kMainMenu), std::end(kMainMenu)), from) {}

// The version line goes 12 pixels above the bottom edge, below the rows and the title.
int32_t TestMainMenuPage::Update() {
  const int32_t result = TestMenuListPage::Update();
  TestText(Screen(), kTextBottomLine, 0, 12, kTestWhite, "%s Ver.%s (%s)", kProductTitle, kVersion,
           kRegion);
  return result;
}

// The page is allocated with new, and the caller takes ownership of it.
TestMenuListPage* MakeNetworkOptionsPage(TestMenu& menu, int32_t from) {
  return new TestMenuListPage(menu, kTestNetworkOptions, "NETWORK OPTIONS", kNetworkOptions,
                              Count(std::begin(kNetworkOptions), std::end(kNetworkOptions)), from);
}

TestMenuListPage* MakeBookkeepingMenuPage(TestMenu& menu, int32_t from) {
  return new TestMenuListPage(menu, kTestBookkeeping, "BOOKKEEPING", kBookkeepingMenu,
                              Count(std::begin(kBookkeepingMenu), std::end(kBookkeepingMenu)), from);
}
