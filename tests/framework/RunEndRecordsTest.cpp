// The game main as the launcher runs it, over a backup drive that fills up during the run: three
// coins are saved, then the drive has no room and two more coins come, whose save fails and is
// held. The end of the run saves the held record once more: with room again by then the restart
// reads all five coins and the status is 0; with none the record is named on stderr with what is
// lost and the status is 4.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "framework/GameChain.h"
#include "platform/system/HostPath.h"
#include "support/FailingDrive.h"
#include "tools/sim/SimCabinet.h"

// A named namespace: the folder's sources may be compiled together in one file.
namespace run_end_records {

constexpr int64_t kFrames = 40;

// The backup folder of the test's child, named after the test process that reads and removes it.
std::string BackupFolderOf(pid_t test) {
  return std::filesystem::temp_directory_path().string() + "/vorlax-held-" + std::to_string(test);
}

FailingDrive* drive = nullptr;
bool mendBeforeTheEnd = false;
int passes = 0;

// The panel hook steps the drive and the coins frame by frame: all on the main thread, between
// two frames.
void BeforePoll() {
  ++passes;
  if (passes == 10) Bookkeeping::Instance().AddCoins(0, 3);
  if (passes == 20) {
    drive->freeBytes = 0;
    Bookkeeping::Instance().AddCoins(0, 2);
  }
  if (passes == 30 && mendBeforeTheEnd) drive->Mend();
  SimCabinet::UpdatePanel();
}

[[noreturn]] void RunAndExit(bool mend) {
  static const std::string runDir = BackupFolderOf(::getppid()) + "-run";
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::Paths().backupRoot = BackupFolderOf(::getppid());
  // Never destroyed: the drive stays installed while the program ends.
  drive = new FailingDrive;
  mendBeforeTheEnd = mend;
  platform::SetDirect3DProvider(new platform::RecordingDirect3D);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();
  LaunchHooks hooks;
  hooks.frameLimit = kFrames;
  hooks.beforeJvsPoll = BeforePoll;
  const int status = GameMain(hooks);
  SimCabinet::Uninstall();
  std::fflush(stderr);
  std::exit(status);
}

uint32_t StoredCoins1P(const std::string& folder) {
  const std::string kept = platform::Paths().backupRoot;
  platform::Paths().backupRoot = folder;
  BookkeepingRecord stored;
  const bool read = stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1;
  platform::Paths().backupRoot = kept;
  return read ? stored.totals.counters[kCoins1P] : 0xFFFFFFFFu;
}

class RunEndRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::remove_all(folder_ + "-run", ignored);
  }

  const std::string folder_ = BackupFolderOf(::getpid());
};

TEST_F(RunEndRecords, RoomAgainBeforeTheStopKeepsEveryCoin) {
  EXPECT_EXIT(RunAndExit(true), ::testing::ExitedWithCode(0),
              "bookkeeping.bkd cannot be saved as .*: 0 bytes free, 16396 needed; it is held");
  EXPECT_EQ(StoredCoins1P(folder_), 5u);
}

TEST_F(RunEndRecords, NoRoomAtTheStopNamesTheLossAndEndsWithStatusFour) {
  EXPECT_EXIT(RunAndExit(false), ::testing::ExitedWithCode(kRecordsLostStatus),
              "backup: bookkeeping.bkd cannot be saved in " + folder_ +
                  " as the run ends: 0 bytes free, 16396 needed; lost since its last save: coins "
                  "of 1P: 2\n.*vorlax4: records could not be saved; the game ends \\(status 4\\)");
  EXPECT_EQ(StoredCoins1P(folder_), 3u);
}

}  // namespace run_end_records
