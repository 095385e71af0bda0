// The game main as the launcher runs it, over a backup drive that fills up during the run: three
// coins are saved, then the drive has no room and two more coins come, whose save fails and is
// held. The end of the run saves the held record once more: with room again by then the restart
// reads all five coins and the status is 0; with none the record is named on stderr with what is
// lost and the status is 4.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "framework/GameChain.h"
#include "platform/system/HostPath.h"
#include "support/FailingDrive.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/StoredCoins.h"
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

// The built game on a backup folder of its own small tmpfs, in a mount namespace of its own
// (where the machine allows one): 40 KiB take the start-up's records and leave 16384 bytes
// beside them, 12 short of what a bookkeeping save asks. A coin at the title and START lead to
// the mode select; the coin's save fails, and the stop that follows loses it with the line and
// status 4. Wall-clock limits are only a safety net for a process that hangs.
TEST(RunEndRecordsLaunch, ACoinTheFullFolderCannotTakeEndsTheRunWithStatusFour) {
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare on this machine";
  constexpr double kSafetyNet = 300.0;
  constexpr int kNoMount = 77;
  ScratchDirectory scratch;
  const std::string backup = scratch.File("backup");
  std::filesystem::create_directories(backup);
  const std::string script = scratch.File("coin.txt");
  std::ofstream(script) << "scene 6\n30 1P_COIN press\n40 1P_COIN release\n80 1P_START press\n"
                           "95 1P_START release\n";
  const std::string mount =
      "mount -t tmpfs -o size=40k tmpfs \"$1\" || exit 77\nshift\nexec \"$0\" \"$@\"\n";
  const std::vector<std::string> arguments = {
      "-m", "sh", "-c", mount, GameProgram(), backup, "--headless", "--lan-port", OwnLanPort(),
      "--run-dir", scratch.File("run"), "--backup-dir", backup, "--panel-script", script};
  const std::string logFile = scratch.File("log");
  const pid_t game = SpawnProgram("/usr/bin/unshare", arguments, logFile);
  const bool atModeSelect = WaitUntil(
      [&] {
        return ReadTextFile(logFile).find("scene 11 ") != std::string::npos || HasEnded(game);
      },
      kSafetyNet);
  kill(game, SIGTERM);
  const int status = WaitForExit(game, kSafetyNet);
  const std::string log = ReadTextFile(logFile);
  if (status == kNoMount) GTEST_SKIP() << "this machine makes no tmpfs here: " << log;
  ASSERT_TRUE(atModeSelect) << log;
  EXPECT_EQ(status, kRecordsLostStatus) << log;
  // The bytes free depend on what else the folder holds; the rest of the line does not.
  const size_t lost = log.find("backup: bookkeeping.bkd cannot be saved in " + backup +
                               " as the run ends: ");
  ASSERT_NE(lost, std::string::npos) << log;
  const std::string line = log.substr(lost, log.find('\n', lost) - lost);
  EXPECT_NE(line.find(" bytes free, 16396 needed; lost since its last save: coins of 1P: 1"),
            std::string::npos)
      << line;
  EXPECT_NE(log.find("vorlax4: records could not be saved; the game ends (status 4)\n"),
            std::string::npos)
      << log;
}

}  // namespace run_end_records
