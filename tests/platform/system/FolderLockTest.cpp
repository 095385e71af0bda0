// A folder held by one running process: a second holder in this or another process is told that
// it is taken, and the folder is free again once the holder ends, also when it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/FolderLock.h"
#include "support/ScratchDirectory.h"

namespace {

using platform::FolderLock;
using platform::LockFolder;

constexpr char kLockName[] = "in-use.lock";

// Runs `body` in a child process; its exit status, or -1 when it was ended by a signal.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lock as a child process finds it (the child ends at once, and its lock with it).
FolderLock InAnotherProcess(const std::string& folder) {
  return static_cast<FolderLock>(
      InChild([&folder] { return static_cast<int>(LockFolder(folder, kLockName, nullptr)); }));
}

TEST(FolderLock, AHeldFolderIsTakenForEveryOtherHolder) {
  ScratchDirectory scratch;
  std::string why;
  ASSERT_EQ(LockFolder(scratch.Path(), kLockName, &why), FolderLock::kHeld) << why;
  EXPECT_EQ(InAnotherProcess(scratch.Path()), FolderLock::kTaken);
  EXPECT_EQ(LockFolder(scratch.Path(), kLockName, &why), FolderLock::kTaken)
      << "a second hold in the same process";
  ScratchDirectory other;
  EXPECT_EQ(InAnotherProcess(other.Path()), FolderLock::kHeld) << "another folder is free";
}

// The holder's end lets the folder go, whatever way it ends: an exit, or a SIGKILL that runs
// nothing of the program.
TEST(FolderLock, TheFolderIsFreeOnceItsHolderEnds) {
  struct Case {
    const char* name;
    int (*end)();
  };
  const Case cases[] = {
      {"exit", [] { return 0; }},
      {"killed", [] { return raise(SIGKILL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string folder = scratch.Path();
    const int held = InChild([&folder, &c] {
      if (LockFolder(folder, kLockName, nullptr) != FolderLock::kHeld) return 1;
      return c.end();
    });
    EXPECT_NE(held, 1) << "the child did not hold the folder";
    EXPECT_EQ(InAnotherProcess(folder), FolderLock::kHeld);
  }
}

// The access mode of this process's open descriptor of `path` (O_RDONLY, O_WRONLY or O_RDWR),
// or -1 when none is open: read from /proc/self/fdinfo.
int OpenAccessMode(const std::string& path) {
  const std::string wanted = std::filesystem::canonical(path).string();
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64];
    char target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0 || wanted != target) continue;
    std::snprintf(link, sizeof link, "/proc/self/fdinfo/%d", fd);
    std::ifstream info(link);
    std::string key;
    std::string flags;
    while (info >> key >> flags) {
      if (key == "flags:") return static_cast<int>(std::stol(flags, nullptr, 8)) & O_ACCMODE;
    }
  }
  return -1;
}

// A file held open for writing would keep the operator from remounting the folder's file system
// read-only (mount answers "busy") while the game runs.
TEST(FolderLock, TheHeldLockFileIsOpenForReadingOnly) {
  ScratchDirectory scratch;
  ASSERT_EQ(InChild([&scratch] {
              if (LockFolder(scratch.Path(), kLockName, nullptr) != FolderLock::kHeld) return 1;
              return OpenAccessMode(scratch.File(kLockName)) == O_RDONLY ? 0 : 2;
            }),
            0);
}

TEST(FolderLock, AFolderWithoutRoomForTheLockFileFails) {
  ScratchDirectory scratch;
  std::string why;
  EXPECT_EQ(LockFolder(scratch.File("missing"), kLockName, &why), FolderLock::kFailed);
  EXPECT_EQ(why, "no file can be made in it: No such file or directory");
}

}  // namespace
