// The built game on a backup folder that exists but cannot be written: it stops at start-up with
// status 1 and a line that names the folder and the reason, before it takes a coin whose record
// would be lost. The tests run as root, whom file modes do not stop, so the folder is made
// unwritable by a read-only mount or is one of the kernel's own folders. A second game on a
// running game's folder is refused, and a folder removed while the game runs is made again with
// every record in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "arcade/bookkeeping/BookkeepingRecord.h"
#include "platform/system/HostPath.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"

namespace {

constexpr int kStartUpFailed = 1;
// What the mount script ends with when the machine lets it make no read-only mount.
constexpr int kNoMount = 77;

std::vector<std::string> HeadlessRun(const ScratchDirectory& scratch, const std::string& backup) {
  return {"--headless", "--frames", "2",    "--lan-port",   OwnLanPort(),
          "--run-dir",  scratch.File("run"), "--backup-dir", backup};
}

// The game in a private mount namespace where `folder` is bound onto itself read-only; the
// status of the game, or kNoMount.
int RunOnReadOnlyFolder(const ScratchDirectory& scratch, const std::string& folder) {
  const std::string script =
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" || exit 77\n"
      "shift\nexec \"$0\" \"$@\"\n";
  std::vector<std::string> arguments = {"-m", "sh", "-c", script, GameProgram(), folder};
  for (const std::string& argument : HeadlessRun(scratch, folder)) arguments.push_back(argument);
  const pid_t game = SpawnProgram("/usr/bin/unshare", arguments, scratch.File("log"));
  return WaitForExit(game, 120.0);
}

// A cabinet's game folder on read-only media, its backup folder already there (with the
// operator's settings in it): the start-up stops and says why.
TEST(BackupFolderLaunch, AReadOnlyMountedFolderStopsTheStartUp) {
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare on this machine";
  ScratchDirectory scratch;
  const std::string backup = scratch.File("backup");
  std::filesystem::create_directories(backup);
  std::ofstream(backup + "/config_20250314120000.dat") << "stored settings";
  const int status = RunOnReadOnlyFolder(scratch, backup);
  const std::string log = ReadTextFile(scratch.File("log"));
  if (status == kNoMount) GTEST_SKIP() << "this machine makes no read-only mount: " << log;
  EXPECT_EQ(status, kStartUpFailed) << log;
  EXPECT_NE(log.find("vorlax4: the backup folder " + backup +
                     " cannot be used: no file can be made in it: Read-only file system\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadTextFile(backup + "/config_20250314120000.dat"), "stored settings");
}

// The kernel's own folders take no new file from root either, on every Linux machine, mount
// namespace or not.
TEST(BackupFolderLaunch, AKernelFolderStopsTheStartUp) {
  const std::string folder = "/sys/kernel";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not mounted";
  ScratchDirectory scratch;
  const pid_t game = SpawnGame(HeadlessRun(scratch, folder), scratch.File("log"));
  const int status = WaitForExit(game, 120.0);
  const std::string log = ReadTextFile(scratch.File("log"));
  EXPECT_EQ(status, kStartUpFailed) << log;
  EXPECT_NE(log.find("vorlax4: the backup folder " + folder +
                     " cannot be used: no file can be made in it: "),
            std::string::npos)
      << log;
}

// Every file of the folder with its bytes (none before the folder is made).
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
    files[entry.path().filename().string()] = ReadTextFile(entry.path().string());
  }
  return files;
}

bool HasBookkeeping(const std::string& folder) {
  for (const auto& [name, bytes] : FolderContents(folder)) {
    if (name.rfind("bookkeeping_", 0) == 0 && name.find(".new") == std::string::npos) return true;
  }
  return false;
}

// Kills the game when the test leaves before it ended (a failed assertion), so that no game
// outlives its test.
struct EndedWithTheTest {
  pid_t game;
  ~EndedWithTheTest() {
    if (game <= 0) return;
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
  }
};

// Two cabinets from one executable folder, each with its own run folder and LAN port but on one
// backup folder: the second is refused at its start-up, and the first's records stay as they
// are. Wall-clock limits are only a safety net for a process that hangs.
TEST(BackupFolderLaunch, ASecondGameOnTheSameBackupFolderIsRefused) {
  constexpr double kSafetyNet = 300.0;
  ScratchDirectory scratch;
  const std::string backup = scratch.File("backup");
  // The first plays on until it is asked to end.
  const pid_t first = SpawnGame({"--headless", "--lan-port", OwnLanPort(), "--run-dir",
                                 scratch.File("first-run"), "--backup-dir", backup},
                                scratch.File("first.log"));
  EndedWithTheTest firstGuard{first};
  // Its boot saves the bookkeeping's first generation, after it took the folder.
  ASSERT_TRUE(WaitUntil([&] { return HasBookkeeping(backup); }, kSafetyNet))
      << ReadTextFile(scratch.File("first.log"));
  // Held still while the second tries, so that the folder changes only by the second.
  kill(first, SIGSTOP);
  const std::map<std::string, std::string> before = FolderContents(backup);
  const std::string secondPort = std::to_string(20000 + ::getpid() % 20000);
  const pid_t second = SpawnGame({"--headless", "--frames", "60", "--lan-port", secondPort,
                                  "--run-dir", scratch.File("second-run"), "--backup-dir", backup},
                                 scratch.File("second.log"));
  const int secondStatus = WaitForExit(second, kSafetyNet);
  const std::map<std::string, std::string> after = FolderContents(backup);
  kill(first, SIGCONT);
  const std::string secondLog = ReadTextFile(scratch.File("second.log"));
  EXPECT_EQ(secondStatus, kStartUpFailed) << secondLog;
  EXPECT_NE(secondLog.find("vorlax4: the backup folder " + backup +
                           " is used by another running game; give each cabinet its own backup "
                           "folder\n"),
            std::string::npos)
      << secondLog;
  EXPECT_TRUE(after == before) << "the second game changed the first's records";

  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, kSafetyNet), 0) << ReadTextFile(scratch.File("first.log"));
  firstGuard.game = -1;
}

// The coins of 1P the bookkeeping stored in the folder holds; 0 when none reads.
uint32_t StoredCoins1P(const std::string& folder) {
  const std::string kept = platform::Paths().backupRoot;
  platform::Paths().backupRoot = folder;
  BookkeepingRecord stored;
  const bool read = stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1;
  platform::Paths().backupRoot = kept;
  return read ? stored.totals.counters[kCoins1P] : 0;
}

// Whether the folder holds a file of each name's start.
bool HoldsFilesOf(const std::string& folder, const std::vector<std::string>& starts) {
  const std::map<std::string, std::string> files = FolderContents(folder);
  for (const std::string& start : starts) {
    bool found = false;
    for (const auto& [name, bytes] : files) found = found || name.rfind(start, 0) == 0;
    if (!found) return false;
  }
  return true;
}

// True once the process ended; its status stays for WaitForExit to read.
bool HasEnded(pid_t process) {
  siginfo_t ended{};
  return waitid(P_PID, process, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         ended.si_pid == process;
}

// An operator removes the backup folder (rm -rf) after three coins; two more come after it. The
// game makes the folder again and saves every record there: once it ended, the folder holds the
// settings, the bookkeeping with all five coins, the three ranking tables and the lock, and the
// line was said once. The coins after the removal come on the mode select, after a scene change
// the test cannot hold the game before; should the test remove the folder only after them, the
// end of the run finds it and the outcome is the same. Wall-clock limits are only a safety net.
TEST(BackupFolderLaunch, AFolderRemovedDuringTheRunIsMadeAgainWithEveryRecord) {
  constexpr double kSafetyNet = 300.0;
  ScratchDirectory scratch;
  const std::string backup = scratch.File("backup");
  const std::string script = scratch.File("coins.txt");
  std::ofstream(script) << "scene 6\n"
                           "30 1P_COIN press\n40 1P_COIN release\n60 1P_COIN press\n"
                           "70 1P_COIN release\n90 1P_COIN press\n100 1P_COIN release\n"
                           "130 1P_START press\n145 1P_START release\n"
                           "scene 11\n"
                           "60 1P_COIN press\n70 1P_COIN release\n90 1P_COIN press\n"
                           "100 1P_COIN release\n150 1P_BUTTON1 press\n165 1P_BUTTON1 release\n";
  const std::string logFile = scratch.File("log");
  const pid_t game = SpawnGame({"--headless", "--lan-port", OwnLanPort(), "--run-dir",
                                scratch.File("run"), "--backup-dir", backup, "--panel-script",
                                script},
                               logFile);
  EndedWithTheTest guard{game};
  const auto threeCoins = [&] { return HasBookkeeping(backup) && StoredCoins1P(backup) == 3; };
  WaitUntil([&] { return HasEnded(game) || threeCoins(); }, kSafetyNet);
  ASSERT_TRUE(threeCoins()) << ReadTextFile(logFile);
  // A save the game makes meanwhile may put a file into the folder being removed: rm again.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::error_code removing;
        std::filesystem::remove_all(backup, removing);
        return !removing;
      },
      kSafetyNet));
  const auto atCharacterSelect = [&] {
    return ReadTextFile(logFile).find("scene 13 ") != std::string::npos;
  };
  WaitUntil([&] { return HasEnded(game) || atCharacterSelect(); }, kSafetyNet);
  ASSERT_TRUE(atCharacterSelect()) << ReadTextFile(logFile);
  kill(game, SIGTERM);
  const int status = WaitForExit(game, kSafetyNet);
  guard.game = -1;
  const std::string log = ReadTextFile(logFile);
  EXPECT_EQ(status, 0) << log;
  const std::string line = "backup: the backup folder " + backup +
                           " was removed or replaced during the run; it is made again and every "
                           "record is saved there\n";
  const size_t said = log.find(line);
  EXPECT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find(line, said + 1), std::string::npos) << "said once: " << log;
  EXPECT_TRUE(HoldsFilesOf(backup, {"config_", "bookkeeping_", "localscore_", "localtime_",
                                    "localwins_", "in-use.lock"}))
      << log;
  EXPECT_EQ(StoredCoins1P(backup), 5u) << log;
}

}  // namespace
