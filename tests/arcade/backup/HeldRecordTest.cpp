// Records whose save failed (the disk filled up, the folder became read-only) are held in memory
// and saved once more when the run ends: a drive that has room again by then keeps every coin,
// settings change and ranking entry; one that still has none loses them with a line that names
// the record, the folder, the reason and what goes with it.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arcade/backup/HeldRecord.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/RunEndHook.h"
#include "scene/LocalRankingTable.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"

namespace {

// The lines said as the run ends.
std::vector<std::string> EndLines(const platform::DebugCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find("as the run ends") != std::string::npos) lines.push_back(text);
  }
  return lines;
}

uint32_t StoredCoins1P() {
  BookkeepingRecord stored;
  return stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1
             ? stored.totals.counters[kCoins1P]
             : 0xFFFFFFFFu;
}

// A drive that stops taking the bookkeeping's saves, and the reason the store then gives.
struct BrokenDrive {
  const char* name;
  void (*breakDrive)(FailingDrive&);
  std::string reason;
};

const BrokenDrive kBrokenDrives[] = {
    {"full", [](FailingDrive& d) { d.freeBytes = 0; }, "0 bytes free, 16396 needed"},
    {"read-only", [](FailingDrive& d) { d.createError = EROFS; },
     "the file cannot be made: Read-only file system"},
};

class HeldRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { book_.ResetState(); }
  void TearDown() override { book_.ResetState(); }
  // The end's one line for the held bookkeeping whose last two coins go, for the reason given.
  std::vector<std::string> TwoCoinsLostLine(const std::string& reason) const {
    return {"backup: bookkeeping.bkd cannot be saved in " + Folder() + " as the run ends: " +
            reason + "; lost since its last save: coins of 1P: 2\n"};
  }
  std::string Folder() const {
    return std::filesystem::path(folder_.Path("file")).parent_path().string();
  }

  // From no bookkeeping on file: three coins saved, then the drive breaks as `broken` does and
  // two more come: their save fails.
  void ThreeCoinsOnFileThenTwoHeld(const BrokenDrive& broken) {
    BackupStore::DeleteAll(BookkeepingRecord::kExtension, BookkeepingRecord::kBaseName);
    book_.ResetState();
    c_ = broken;
    book_.AddCoins(0, 3);
    ASSERT_EQ(book_.UpdateClock(), 1);
    c_.breakDrive(drive_);
    folder_.SetTime(2025, 3, 14, 12, 0, 1);
    book_.AddCoins(0, 2);
    ASSERT_EQ(book_.UpdateClock(), 0);
    ASSERT_TRUE(book_.Record().IsHeld());
  }

  BrokenDrive c_;
  BackupFolder folder_;
  FailingDrive drive_;
  Bookkeeping& book_ = Bookkeeping::Instance();
};

// The drive has room again before the stop, but before the bookkeeping's next save: the end of
// the run saves the held coins, says nothing is lost, and the restart reads all five.
TEST_F(HeldRecordTest, RoomAgainBeforeTheStopKeepsEveryCoin) {
  for (const BrokenDrive& c : kBrokenDrives) {
    SCOPED_TRACE(c.name);
    ThreeCoinsOnFileThenTwoHeld(c);
    drive_.Mend();
    platform::DebugCapture capture;
    EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
    EXPECT_FALSE(book_.Record().IsHeld());
    EXPECT_TRUE(EndLines(capture).empty());
    EXPECT_EQ(StoredCoins1P(), 5u);
    EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0) << "nothing is held any more";
  }
}

// The drive stays broken until the stop: the held bookkeeping is lost, named with the folder, the
// reason of its last failed save and the coins since the last one that worked; the restart reads
// the three coins on file.
TEST_F(HeldRecordTest, NoRoomAtTheStopSaysWhatIsLost) {
  for (const BrokenDrive& c : kBrokenDrives) {
    SCOPED_TRACE(c.name);
    ThreeCoinsOnFileThenTwoHeld(c);
    platform::DebugCapture capture;
    EXPECT_EQ(HeldRecord::SaveHeldRecords(), 1);
    EXPECT_EQ(EndLines(capture), TwoCoinsLostLine(c.reason));
    EXPECT_EQ(capture.Texts().size(), 1u) << "no promise of a later save";
    drive_.Mend();
    EXPECT_EQ(StoredCoins1P(), 3u);
  }
}

// A held record whose ordinary save works again leaves the held list: the drive breaking again
// after it loses nothing at the end of the run, which says nothing.
TEST_F(HeldRecordTest, ARecordSavedAgainLeavesTheHeldList) {
  ThreeCoinsOnFileThenTwoHeld(kBrokenDrives[0]);
  drive_.Mend();
  folder_.SetTime(2025, 3, 14, 12, 0, 31);  // the idle save, 30 seconds on
  ASSERT_EQ(book_.UpdateClock(), 1);
  drive_.freeBytes = 0;
  platform::DebugCapture capture;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{});
  EXPECT_EQ(StoredCoins1P(), 5u);
}

// A record held on a full drive that is read-only by the end of the run fails there for a new
// cause: the end's line is the only one, with no promise of a later save.
TEST_F(HeldRecordTest, TheEndPromisesNoLaterSaveForANewCause) {
  ThreeCoinsOnFileThenTwoHeld(kBrokenDrives[0]);
  drive_.Mend();
  drive_.createError = EROFS;
  platform::DebugCapture capture;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 1);
  EXPECT_EQ(capture.Texts(), TwoCoinsLostLine("the file cannot be made: Read-only file system"));
}

// The test menu's clear deletes the stored bookkeeping and clears the record: nothing is stored
// any more, so every coin after it that the drive cannot take is lost, not only those past the
// figures the drive held before the clear.
TEST_F(HeldRecordTest, ACoinAfterTheClearIsLostFromNothingStored) {
  book_.AddCoins(0, 3);
  ASSERT_EQ(book_.UpdateClock(), 1);
  BackupStore::DeleteAll(BookkeepingRecord::kExtension, BookkeepingRecord::kBaseName);
  book_.ResetState();  // the clear, as the test menu makes it
  drive_.freeBytes = 0;
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  book_.AddCoins(0, 2);
  ASSERT_EQ(book_.UpdateClock(), 0);
  platform::DebugCapture capture;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 1);
  EXPECT_EQ(EndLines(capture), TwoCoinsLostLine("0 bytes free, 16396 needed"));
}

// A backup folder given with a trailing '/' is said once in the end's line, without it.
TEST_F(HeldRecordTest, TheEndNamesTheFolderWithoutATrailingSlash) {
  for (const char* slashes : {"/", "//"}) {
    SCOPED_TRACE(slashes);
    drive_.Mend();
    platform::Paths().backupRoot = Folder() + slashes;
    ThreeCoinsOnFileThenTwoHeld(kBrokenDrives[0]);
    platform::DebugCapture capture;
    EXPECT_EQ(HeldRecord::SaveHeldRecords(), 1);
    EXPECT_EQ(EndLines(capture), TwoCoinsLostLine("0 bytes free, 16396 needed"));
  }
}

// A play that runs when the run ends is saved with the held bookkeeping as its ordinary saves
// store it: its running segment, which the next start counts as a play cut off.
TEST_F(HeldRecordTest, TheEndSaveKeepsTheRunningPlaySegment) {
  drive_.freeBytes = 0;
  book_.PlayStart(0);
  folder_.SetTime(2025, 3, 14, 12, 0, 20);
  ASSERT_EQ(book_.UpdateClock(), 0);
  ASSERT_TRUE(book_.Record().IsHeld());
  drive_.Mend();
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
  BookkeepingRecord stored;
  ASSERT_EQ(stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension), 1);
  EXPECT_EQ(stored.totals.counters[kPlaysStarted], 1u);
  EXPECT_EQ(stored.openSegments[0], 20u);
  book_.PlayEnd(0);
}

// A ranking table and the settings whose save failed are held the same way: saved again at the
// end of the run, or named as lost; a ranking table's next save takes its held entry with it.
TEST_F(HeldRecordTest, RankingTablesAndSettingsAreHeldToo) {
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  scores.Init();
  ConfigRecord config;
  drive_.createError = ENOSPC;
  scores.Insert(ScoreEntry(3, u"ABC", 90000, 0));
  config.coinsPerCredit = 4;
  EXPECT_EQ(scores.Save(), 0);
  EXPECT_EQ(config.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 0);
  EXPECT_TRUE(scores.IsHeld());
  EXPECT_TRUE(config.IsHeld());

  platform::DebugCapture capture;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 2);
  const std::string folder = Folder();
  const std::string why = " as the run ends: the file cannot be made: No space left on device; ";
  EXPECT_EQ(EndLines(capture),
            (std::vector<std::string>{
                "backup: config.dat cannot be saved in " + folder + why +
                    "lost since its last save: the settings the test menu changed\n",
                "backup: localscore.rnk cannot be saved in " + folder + why +
                    "lost since its last save: its new entries\n"}));

  drive_.Mend();
  scores.Insert(ScoreEntry(5, u"DEF", 80000, 0));
  EXPECT_EQ(scores.Save(), 1);
  EXPECT_FALSE(scores.IsHeld());
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
  EXPECT_FALSE(config.IsHeld());
  ConfigRecord stored;
  ASSERT_EQ(stored.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  EXPECT_EQ(stored.coinsPerCredit, 4);
  ScoreRankingTable read(u"localscore", ScoreRankingTable::kScores);
  ASSERT_EQ(read.Load(), 1);
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(static_cast<ScoreEntry*>(read.GetEntry(0))->value, 90000);
  EXPECT_EQ(static_cast<ScoreEntry*>(read.GetEntry(1))->value, 80000);
}

// The end of the run happens once, however many ways it is reached (the loop's end, then a
// display found lost while the window goes down): the hook runs the first time, and its status
// wins over every later one too.
int hookRuns = 0;
int RecordsLost() {
  ++hookRuns;
  return 4;
}
int NothingLost() {
  ++hookRuns;
  return 0;
}

TEST(RunEndHook, RunsOnceAndItsStatusWins) {
  hookRuns = 0;
  platform::SetRunEndHook(RecordsLost);
  EXPECT_EQ(platform::FinishRun(0), 4);
  EXPECT_EQ(platform::FinishRun(3), 4);
  EXPECT_EQ(hookRuns, 1);
  platform::SetRunEndHook(NothingLost);
  EXPECT_EQ(platform::FinishRun(3), 3);
  EXPECT_EQ(platform::FinishRun(1), 1);
  EXPECT_EQ(hookRuns, 2);
  platform::SetRunEndHook(nullptr);
  EXPECT_EQ(platform::FinishRun(0), 0);
}

}  // namespace
