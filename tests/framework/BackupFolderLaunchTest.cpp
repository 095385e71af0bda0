// The built game on a backup folder that exists but cannot be written: it stops at start-up with
// status 1 and a line that names the folder and the reason, before it takes a coin whose record
// would be lost. The tests run as root, whom file modes do not stop, so the folder is made
// unwritable by a read-only mount or is one of the kernel's own folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

}  // namespace
