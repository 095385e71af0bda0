// The backup folder removed or replaced while the game runs: the next save says so once, makes
// the folder again, takes its lock again and saves there every record the game holds in memory
// (the settings, the bookkeeping, a ranking table), not only its own. When another holder took the
// folder made anew, nothing goes into it: every record is held, the end of the run names each as
// lost, and once the other holder let the folder go the next save has it again and saves them all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/backup/BackupDriveCheck.h"
#include "arcade/backup/BackupFolderGuard.h"
#include "arcade/backup/HeldRecord.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/FolderLock.h"
#include "scene/LocalRankingTable.h"
#include "support/BackupFolder.h"

namespace {

namespace fs = std::filesystem;

// The lines the guard says (every one names the folder with "the backup folder").
std::vector<std::string> GuardLines(const platform::DebugCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find("backup: the backup folder ") == 0) lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> SortedEndLines(const platform::DebugCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find("as the run ends") != std::string::npos) lines.push_back(text);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class BackupFolderGuardTest : public ::testing::Test {
 protected:
  // The cabinet's records in use: the settings of 4 coins a credit loaded as the boot loads
  // them, 3 coins saved, and a score table with one entry saved; the folder taken and watched as
  // the start-up does.
  void SetUp() override {
    ASSERT_EQ(platform::LockFolder(Folder(), kBackupFolderLockName, nullptr),
              platform::FolderLock::kHeld);
    BackupFolderGuard::Watch(Folder());
    book_.ResetState();
    {
      ConfigRecord stored;
      stored.coinsPerCredit = 4;
      ASSERT_EQ(stored.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    }
    ASSERT_EQ(config_.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
    book_.AddCoins(0, 3);
    ASSERT_EQ(book_.UpdateClock(), 1);
    scores_.Init();
    scores_.Insert(ScoreEntry(3, u"ABC", 90000, 0));
    ASSERT_EQ(scores_.Save(), 1);
  }
  void TearDown() override {
    BackupFolderGuard::Watch(std::string());
    book_.ResetState();
  }

  std::string Folder() const { return fs::path(folder_.Path("file")).parent_path().string(); }

  // Two coins a second later: the bookkeeping's save. True when it was saved.
  bool TwoMoreCoins() {
    folder_.SetTime(2025, 3, 14, 12, 0, ++seconds_);
    book_.AddCoins(0, 2);
    return book_.UpdateClock() == 1;
  }

  // Every record as the drive holds it now matches the records in memory.
  void ExpectEveryRecordStored(uint32_t coins) {
    ConfigRecord config;
    ASSERT_EQ(config.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
    EXPECT_EQ(config.coinsPerCredit, 4);
    BookkeepingRecord book;
    ASSERT_EQ(book.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension), 1);
    EXPECT_EQ(book.totals.counters[kCoins1P], coins);
    ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
    ASSERT_EQ(scores.Load(), 1);
    ASSERT_EQ(scores.GetCount(), 1);
    EXPECT_EQ(static_cast<ScoreEntry*>(scores.GetEntry(0))->value, 90000);
    EXPECT_TRUE(fs::exists(Folder() + "/in-use.lock"));
    EXPECT_TRUE(platform::LockStillStands(Folder(), kBackupFolderLockName));
  }

  BackupFolder folder_;
  Bookkeeping& book_ = Bookkeeping::Instance();
  ConfigRecord config_;
  ScoreRankingTable scores_{u"localscore", ScoreRankingTable::kScores};
  int seconds_ = 0;
};

struct FolderChange {
  const char* name;
  void (*change)(const std::string& folder);
};

const FolderChange kFolderChanges[] = {
    {"removed", [](const std::string& folder) { fs::remove_all(folder); }},
    {"replaced by its copy",
     [](const std::string& folder) {
       fs::rename(folder, folder + ".old");
       fs::copy(folder + ".old", folder);
       fs::remove_all(folder + ".old");
     }},
};

// The save after the change finds it, says so once, and every record is on the drive again; the
// saves after it say nothing more.
TEST_F(BackupFolderGuardTest, AFolderRemovedOrReplacedIsMadeAgainWithEveryRecord) {
  for (const FolderChange& c : kFolderChanges) {
    SCOPED_TRACE(c.name);
    c.change(Folder());
    platform::DebugCapture capture;
    EXPECT_TRUE(TwoMoreCoins());
    EXPECT_EQ(GuardLines(capture),
              std::vector<std::string>{"backup: the backup folder " + Folder() +
                                       " was removed or replaced during the run; it is made "
                                       "again and every record is saved there\n"});
    ExpectEveryRecordStored(5);
    EXPECT_FALSE(config_.IsHeld() || book_.Record().IsHeld() || scores_.IsHeld());
    EXPECT_TRUE(TwoMoreCoins());
    EXPECT_EQ(GuardLines(capture).size(), 1u) << "said once";
    book_.ResetState();
    book_.AddCoins(0, 3);
    ASSERT_EQ(book_.UpdateClock(), 1);
  }
}

// Removed after the last save of the run: the end of the run finds it before the process ends.
TEST_F(BackupFolderGuardTest, AFolderRemovedAfterTheLastSaveIsFoundAtTheEnd) {
  fs::remove_all(Folder());
  platform::DebugCapture capture;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
  EXPECT_EQ(GuardLines(capture).size(), 1u);
  ExpectEveryRecordStored(3);
}

// Another holder (a second open of the new lock file stands for another game) took the folder
// made anew: nothing is saved into it, every record is held and the end of the run names each;
// once the holder let go, the next save takes the folder again and saves every record.
TEST_F(BackupFolderGuardTest, AFolderAnotherGameTookHoldsEveryRecord) {
  fs::remove_all(Folder());
  fs::create_directories(Folder());
  const int other =
      open((Folder() + "/in-use.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  platform::DebugCapture capture;
  EXPECT_FALSE(TwoMoreCoins());
  EXPECT_EQ(GuardLines(capture),
            std::vector<std::string>{"backup: the backup folder " + Folder() +
                                     " was removed or replaced during the run; another running "
                                     "game holds it now: the records are held in memory\n"});
  EXPECT_TRUE(config_.IsHeld());
  EXPECT_TRUE(book_.Record().IsHeld());
  EXPECT_TRUE(scores_.IsHeld());
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"in-use.lock"});

  platform::DebugCapture end;
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 3);
  // The folder took the records' files with it: what goes is all each record holds.
  const std::string why = " cannot be saved in " + Folder() +
                          " as the run ends: the folder was removed or replaced during the run "
                          "and another running game holds it now; lost since its last save: ";
  EXPECT_EQ(SortedEndLines(end),
            (std::vector<std::string>{
                "backup: bookkeeping.bkd" + why + "coins of 1P: 5\n",
                "backup: config.dat" + why + "the settings\n",
                "backup: localscore.rnk" + why + "its entries\n"}));
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"in-use.lock"});

  close(other);
  platform::DebugCapture again;
  EXPECT_TRUE(TwoMoreCoins());
  EXPECT_EQ(GuardLines(again),
            std::vector<std::string>{"backup: the backup folder " + Folder() +
                                     " is this game's again; every record is saved there\n"});
  ExpectEveryRecordStored(7);
  EXPECT_FALSE(config_.IsHeld() || book_.Record().IsHeld() || scores_.IsHeld());
}

// A folder put back as an older copy of itself (its lock file a new one) before the operator
// leaves the test menu: the reloads there find the change first, save every record into the
// folder, and so read back what the cabinet runs with rather than the copy's older figures.
TEST_F(BackupFolderGuardTest, AnOlderCopyPutInPlaceDoesNotTakeBackTheRecordsInUse) {
  const std::string older = Folder() + ".older";
  fs::copy(Folder(), older);
  ASSERT_TRUE(TwoMoreCoins());
  fs::remove_all(Folder());
  fs::rename(older, Folder());
  platform::DebugCapture capture;
  EXPECT_EQ(book_.LoadRecord(), 0);
  EXPECT_EQ(book_.Record().totals.counters[kCoins1P], 5u);
  EXPECT_EQ(GuardLines(capture).size(), 1u);
  ExpectEveryRecordStored(5);
}

// While another game holds the folder made anew, a reload reads none of its files: the records
// in use stay as they are.
TEST_F(BackupFolderGuardTest, AFolderAnotherGameTookIsNotRead) {
  fs::remove_all(Folder());
  fs::create_directories(Folder());
  // The other game's settings, saved while the guard looks away.
  BackupFolderGuard::Watch(std::string());
  ConfigRecord others;
  others.coinsPerCredit = 9;
  ASSERT_EQ(others.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  BackupFolderGuard::Watch(Folder());
  const int other =
      open((Folder() + "/in-use.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(config_.Reload(ConfigRecord::kBaseName, ConfigRecord::kExtension), 0);
  EXPECT_EQ(config_.coinsPerCredit, 4);
  close(other);
}

}  // namespace
