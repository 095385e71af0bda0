// The game main as the launcher runs it, over a backup drive that fills up during the run: three
// coins are saved, then the drive has no room and two more coins come, whose save fails and is
// held. The end of the run saves the held record once more: with room again by then the restart
// reads all five coins and the status is 0; with none the record is named on stderr with what is
// lost and the status is 4. Before the held records, the end of the run saves the bookkeeping
// whose figures changed since its last save: power-on and play time count on between its saves.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "framework/GameChain.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/HostPath.h"
#include "platform/system/WallClock.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/StoredBookkeeping.h"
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
platform::ManualWallClock* clock = nullptr;
int passes = 0;

// The panel hooks step the drive, the clock and the coins frame by frame: all on the main thread,
// between two frames.
void DriveFillsBeforePoll() {
  ++passes;
  if (passes == 10) Bookkeeping::Instance().AddCoins(0, 3);
  if (passes == 20) {
    drive->freeBytes = 0;
    Bookkeeping::Instance().AddCoins(0, 2);
  }
  if (passes == 30 && mendBeforeTheEnd) drive->Mend();
  SimCabinet::UpdatePanel();
}

// Three coins, then 20 seconds with nothing to save (the idle save comes at 30).
void TimePassesBeforePoll() {
  ++passes;
  if (passes == 10) Bookkeeping::Instance().AddCoins(0, 3);
  if (passes == 20) clock->Advance(20);
  SimCabinet::UpdatePanel();
}

[[noreturn]] void RunAndExit(void (*beforePoll)(), bool mend) {
  static const std::string runDir = BackupFolderOf(::getppid()) + "-run";
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::Paths().backupRoot = BackupFolderOf(::getppid());
  // Never destroyed: the drive and the clock stay installed while the program ends.
  drive = new FailingDrive;
  clock = new platform::ManualWallClock(platform::WallTimeNow());
  platform::SetWallClock(clock);
  mendBeforeTheEnd = mend;
  platform::SetDirect3DProvider(new platform::RecordingDirect3D);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();
  LaunchHooks hooks;
  hooks.frameLimit = kFrames;
  hooks.beforeJvsPoll = beforePoll;
  const int status = GameMain(hooks);
  SimCabinet::Uninstall();
  std::fflush(stderr);
  std::exit(status);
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
  EXPECT_EXIT(RunAndExit(DriveFillsBeforePoll, true), ::testing::ExitedWithCode(0),
              "bookkeeping.bkd cannot be saved as .*: 0 bytes free, 16396 needed; it is held");
  EXPECT_EQ(StoredCounter(folder_, kCoins1P), 5u);
}

TEST_F(RunEndRecords, NoRoomAtTheStopNamesTheLossAndEndsWithStatusFour) {
  EXPECT_EXIT(RunAndExit(DriveFillsBeforePoll, false),
              ::testing::ExitedWithCode(kRecordsLostStatus),
              "backup: bookkeeping.bkd cannot be saved in " + folder_ +
                  " as the run ends: 0 bytes free, 16396 needed; lost since its last save: coins "
                  "of 1P: 2\n.*vorlax4: records could not be saved; the game ends \\(status 4\\)");
  EXPECT_EQ(StoredCounter(folder_, kCoins1P), 3u);
}

// The frames run out 20 seconds after the coins' save: the end of the run saves the time.
TEST_F(RunEndRecords, TheEndOfTheFramesSavesTheTimeSinceTheLastSave) {
  EXPECT_EXIT(RunAndExit(TimePassesBeforePoll, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(StoredCounter(folder_, kPowerOnSeconds), 20u);
  EXPECT_EQ(StoredCounter(folder_, kCoins1P), 3u);
}

// The end of the run's hook over a drive stand-in and a clock set by hand, the bookkeeping loaded
// at 12:00:00 and 20 seconds counted since (its idle save comes at 30).
class RunEndBookkeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    book_.ResetState();
    ASSERT_EQ(book_.Restart(), 0);  // nothing stored: the cleared record is saved
    folder_.SetTime(2025, 3, 14, 12, 0, 20);
    ASSERT_EQ(book_.UpdateClock(), 0);
  }
  void TearDown() override { book_.ResetState(); }
  std::string Folder() const {
    return std::filesystem::path(folder_.Path("file")).parent_path().string();
  }

  BackupFolder folder_;
  FailingDrive drive_;
  Bookkeeping& book_ = Bookkeeping::Instance();
};

// The 20 seconds are saved without a word; a second end with nothing changed saves no file.
TEST_F(RunEndBookkeeping, TheTimeSinceTheLastSaveIsSaved) {
  platform::DebugCapture capture;
  EXPECT_EQ(SaveRecordsAtRunEnd(), 0);
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{});
  EXPECT_EQ(StoredCounter(Folder(), kPowerOnSeconds), 20u);
  const std::vector<std::string> files = folder_.Files();
  folder_.SetTime(2025, 3, 14, 12, 0, 25);
  EXPECT_EQ(SaveRecordsAtRunEnd(), 0);
  EXPECT_EQ(folder_.Files(), files);
}

// A full drive loses the 20 seconds: the end's line says so and the status is 4, with no promise
// of a later save.
TEST_F(RunEndBookkeeping, TimeTheDriveCannotTakeIsNamedAsLost) {
  drive_.freeBytes = 0;
  platform::DebugCapture capture;
  EXPECT_EQ(SaveRecordsAtRunEnd(), kRecordsLostStatus);
  EXPECT_EQ(capture.Texts(),
            std::vector<std::string>{"backup: bookkeeping.bkd cannot be saved in " + Folder() +
                                     " as the run ends: 0 bytes free, 16396 needed; lost since "
                                     "its last save: power-on and play time\n"});
  drive_.Mend();
  EXPECT_EQ(StoredCounter(Folder(), kPowerOnSeconds), 0u);
}

// A start that could not read the stored bookkeeping (another user's file) counts from a cleared
// record, which the end does not save: it would outrank the file it could not read.
TEST_F(RunEndBookkeeping, ARecordNotInUseIsNotSaved) {
  drive_.unreadable = "bookkeeping_";
  book_.ResetState();
  ASSERT_EQ(book_.Restart(), -1);
  folder_.SetTime(2025, 3, 14, 12, 0, 40);
  ASSERT_EQ(book_.UpdateClock(), 0);
  const std::vector<std::string> files = folder_.Files();
  EXPECT_EQ(SaveRecordsAtRunEnd(), 0);
  EXPECT_EQ(folder_.Files(), files);
}

// The built game on a backup folder of its own small tmpfs, in a mount namespace of its own
// (where the machine allows one); the game's process id, or -1. Wall-clock limits are only a
// safety net for a process that hangs.
constexpr double kSafetyNet = 300.0;
constexpr int kNoMount = 77;

pid_t StartOnTmpfs(const ScratchDirectory& scratch, const std::string& size,
                   const std::vector<std::string>& options) {
  const std::string backup = scratch.File("backup");
  std::filesystem::create_directories(backup);
  const std::string mount = "mount -t tmpfs -o size=" + size +
                            " tmpfs \"$1\" || exit 77\nshift\nexec \"$0\" \"$@\"\n";
  std::vector<std::string> arguments = {
      "-m", "sh", "-c", mount, GameProgram(), backup, "--headless", "--lan-port", OwnLanPort(),
      "--run-dir", scratch.File("run"), "--backup-dir", backup};
  for (const std::string& option : options) arguments.push_back(option);
  return SpawnProgram("/usr/bin/unshare", arguments, scratch.File("log"));
}

// The start-up check asks 90124 bytes of an empty folder: three generations of the settings
// (4096 bytes each), of the bookkeeping (8192 each) and of the three local rankings (4096 each),
// 73728 bytes, and the bookkeeping's save beside them, 6144 + 10252 = 16396. A tmpfs counts whole
// pages: 88 KiB are 90112 bytes, 12 short of it, and the game ends its start-up with the figure.
TEST(RunEndRecordsLaunch, AFolderJustUnderTheRoomOfEveryGenerationStopsTheStartUp) {
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare on this machine";
  constexpr int kStartUpFailed = 1;
  ScratchDirectory scratch;
  const int status = WaitForExit(StartOnTmpfs(scratch, "88k", {"--frames", "2"}), kSafetyNet);
  const std::string log = ReadTextFile(scratch.File("log"));
  if (status == kNoMount) GTEST_SKIP() << "this machine makes no tmpfs here: " << log;
  EXPECT_EQ(status, kStartUpFailed) << log;
  EXPECT_NE(log.find("vorlax4: the backup folder " + scratch.File("backup") +
                     " cannot be used: 90112 bytes free, a save of every record needs 90124\n"),
            std::string::npos)
      << log;
}

// 92 KiB (94208 bytes) pass the check. Five coins at the title and START lead to the mode select;
// every coin is stored in the folder (read through the game's own view of its mount while it is
// held still), and the stop that follows ends the run with status 0.
TEST(RunEndRecordsLaunch, AFolderWithTheRoomOfEveryGenerationKeepsEveryCoin) {
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare on this machine";
  ScratchDirectory scratch;
  const std::string script = scratch.File("coins.txt");
  std::ofstream coins(script);
  coins << "scene 6\n";
  for (int coin = 0; coin < 5; ++coin) {
    coins << 30 + 20 * coin << " 1P_COIN press\n" << 40 + 20 * coin << " 1P_COIN release\n";
  }
  coins << "140 1P_START press\n155 1P_START release\n";
  coins.close();
  const pid_t game = StartOnTmpfs(scratch, "92k", {"--panel-script", script});
  const std::string logFile = scratch.File("log");
  const bool atModeSelect = WaitUntil(
      [&] {
        return ReadTextFile(logFile).find("scene 11 ") != std::string::npos || HasEnded(game);
      },
      kSafetyNet);
  const bool reached = ReadTextFile(logFile).find("scene 11 ") != std::string::npos;
  uint32_t stored = 0;
  if (reached && kill(game, SIGSTOP) == 0) {
    stored = StoredCoins1P("/proc/" + std::to_string(game) + "/root" + scratch.File("backup"));
    kill(game, SIGCONT);
  }
  kill(game, SIGTERM);
  const int status = WaitForExit(game, kSafetyNet);
  const std::string log = ReadTextFile(logFile);
  if (status == kNoMount) GTEST_SKIP() << "this machine makes no tmpfs here: " << log;
  ASSERT_TRUE(atModeSelect && reached) << log;
  EXPECT_EQ(stored, 5u) << log;
  EXPECT_EQ(status, 0) << log;
}

}  // namespace run_end_records
