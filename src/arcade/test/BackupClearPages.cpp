/*
 * Builds the backup-clear page, with one row for each kind of stored data plus EXIT, and the
 * confirm page that deletes the data. The ranking and bookkeeping rows are enabled only while the
 * backup store still holds a record of that kind. This is checked at construction and again
 * whenever a row returns a result. The confirm page starts at NO: left chooses YES, right chooses
 * NO, the test button toggles, and select returns to the clear page.
 */
#include "arcade/test/BackupClearPages.h"

#include "arcade/backup/BackupStore.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/test/TestScreen.h"
#include "scene/GameContext.h"

namespace {

constexpr char16_t kRankingExtension[] = u"rnk";
constexpr const char16_t* kRankingTables[] = {u"localscore", u"localtime", u"localwins"};

// The row indexes follow the order of the AddRow calls in the constructor.
enum ClearRow : int32_t { kRankingRow = 0, kBookkeepingRow };

}  // namespace

int32_t HasStoredRankings() {
  for (const char16_t* table : kRankingTables) {
    // One table with a stored generation is enough.
    if (BackupStore::Count(kRankingExtension, table) > 0) return 1;
  }
  return 0;
}

int32_t HasStoredBookkeeping() {
  return BackupStore::Count(BookkeepingRecord::kExtension, BookkeepingRecord::kBaseName) > 0 ? 1 : 0;
}

BackupDataClearPage::BackupDataClearPage(TestMenu& menu, int32_t from) : TestOptionPage(menu) {
  AddRow(TestOptionRow::Action("RANKING"), kTestClearRanking);
  AddRow(TestOptionRow::Action("BOOKKEEPING"), kTestClearBookkeeping);
  AddRow(TestOptionRow::Action("EXIT"), kTestMainMenu);
  PlaceCursorOn(from);
  CheckStoredData();
}

void BackupDataClearPage::CheckStoredData() {
  rows_[kRankingRow].enabled = HasStoredRankings();
  rows_[kBookkeepingRow].enabled = HasStoredBookkeeping();
}

int32_t BackupDataClearPage::Update() {
  const int32_t result = UpdateRows();
  // Checked again whenever a row yields a result, so the rows follow what a clear left behind.
  if (result != 0) CheckStoredData();
  DrawTitle("BACKUP DATA CLEAR");
  return result;
}

int32_t ClearConfirmPage::Update() {
  CabinetInput& input = CabinetInput::Instance();
  const uint32_t rising = input.Rising(0);
  // Select is read before the directions, so in a frame with both, the answer from before that
  // frame decides.
  if (input.TestKeySelect() != 0) {
    if (yes_) Clear();
    return kTestBackupClear;
  }
  if ((rising & kCabinetLeft) != 0) {
    yes_ = true;
  } else if ((rising & kCabinetRight) != 0) {
    yes_ = false;
  } else if ((rising & kCabinetTest) != 0) {
    yes_ = !yes_;
  }
  TestScreen& screen = Screen();
  // Positions are offsets from the screen centre: the question at y -32, the answers at y 32 and
  // 36 to either side.
  screen.Text(kTextScreenCentre, 0, -32,
              id_ == kTestClearRanking ? "CLEAR THE RANKING DATA?" : "CLEAR THE BOOKKEEPING DATA?",
              kTestRed);
  // The chosen answer is white, the other grey.
  screen.Text(kTextScreenCentre, -36, 32, "YES", yes_ ? kTestWhite : kTestGrey);
  screen.Text(kTextScreenCentre, 36, 32, "NO", yes_ ? kTestGrey : kTestWhite);
  return 0;
}

void ClearConfirmPage::Clear() {
  if (id_ == kTestClearRanking) {
    // Every stored generation of each of the three tables is deleted.
    for (const char16_t* table : kRankingTables) BackupStore::DeleteAll(kRankingExtension, table);
    // The lists in memory go too, a table the drive could not take with them.
    GameContext::Instance().ClearRankingTables();
  } else {
    BackupStore::DeleteAll(BookkeepingRecord::kExtension, BookkeepingRecord::kBaseName);
    Bookkeeping::Instance().ResetState();
  }
}
