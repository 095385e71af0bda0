// A folder held by one running process: a second holder in this or another process is told that
// it is taken, and the folder is free again once the holder ends, also when it is killed.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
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
using platform::LockFolderAgain;
using platform::LockStillStands;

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

// A lock file that is there but cannot be opened (another user's, mode 600, in a folder that
// takes new files) is named with its reason: "no file can be made" sent the operator to a folder
// that was writable. Root opens any file whatever its mode, so a root test tries it as nobody.
TEST(FolderLock, ALockFileThatCannotBeOpenedIsNamed) {
  constexpr int kNoOtherUser = 3;
  ScratchDirectory scratch;
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::all);
  const std::string lockFile = scratch.File(kLockName);
  std::ofstream(lockFile) << "";
  std::filesystem::permissions(lockFile, std::filesystem::perms::none);
  const std::string expected = "its lock file " + scratch.Path() +
                               "/in-use.lock cannot be opened: Permission denied";
  const int status = InChild([&scratch, &expected] {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
      return kNoOtherUser;
    }
    std::string why;
    if (LockFolder(scratch.Path(), kLockName, &why) != FolderLock::kFailed) return 1;
    if (why == expected) return 0;
    std::fprintf(stderr, "said: %s\n", why.c_str());
    return 2;
  });
  if (status == kNoOtherUser) GTEST_SKIP() << "this process cannot become another user";
  EXPECT_EQ(status, 0);
}

// The lock binds the lock file, not its path: once the folder or the file is gone, or another
// stands in its place, the holder is told so (and a folder it never locked has nothing to say).
TEST(FolderLock, TheLockStandsWhileItsFileIsAtItsPath) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    void (*change)(const std::string& folder);
    bool stands;
  };
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, true},
      {"folder removed", [](const std::string& folder) { fs::remove_all(folder); }, false},
      {"lock file removed",
       [](const std::string& folder) { fs::remove(folder + "/in-use.lock"); }, false},
      {"lock file made anew",
       [](const std::string& folder) {
         fs::remove(folder + "/in-use.lock");
         std::ofstream(folder + "/in-use.lock") << "";
       },
       false},
      {"folder replaced by its copy",
       [](const std::string& folder) {
         fs::rename(folder, folder + ".old");
         fs::copy(folder + ".old", folder);
         fs::remove_all(folder + ".old");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string folder = scratch.File("backup");
    fs::create_directories(folder);
    ASSERT_EQ(LockFolder(folder, kLockName, nullptr), FolderLock::kHeld);
    c.change(folder);
    EXPECT_EQ(LockStillStands(folder, kLockName), c.stands);
  }
  ScratchDirectory never;
  EXPECT_TRUE(LockStillStands(never.File("missing"), kLockName)) << "a folder never locked";
}

// A folder removed under its holder is taken again in the folder made anew, and it is the
// holder's for every other process once more.
TEST(FolderLock, AFolderRemovedIsTakenAgain) {
  ScratchDirectory scratch;
  const std::string folder = scratch.File("backup");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(LockFolder(folder, kLockName, nullptr), FolderLock::kHeld);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(InAnotherProcess(folder), FolderLock::kFailed) << "no folder, no lock";
  std::filesystem::create_directories(folder);
  std::string why;
  EXPECT_EQ(LockFolderAgain(folder, kLockName, &why), FolderLock::kHeld) << why;
  EXPECT_TRUE(LockStillStands(folder, kLockName));
  EXPECT_EQ(InAnotherProcess(folder), FolderLock::kTaken);
}

// The folder made anew and taken by another holder before the first holder came back to it (a
// second open of the new lock file stands for another game): it is not taken again while the
// other holds it, and is once the other let it go.
TEST(FolderLock, AFolderAnotherHolderTookIsNotTakenAgain) {
  ScratchDirectory scratch;
  const std::string folder = scratch.File("backup");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(LockFolder(folder, kLockName, nullptr), FolderLock::kHeld);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const int other = open((folder + "/" + kLockName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(LockFolderAgain(folder, kLockName, nullptr), FolderLock::kTaken);
  close(other);
  EXPECT_EQ(LockFolderAgain(folder, kLockName, nullptr), FolderLock::kHeld);
  EXPECT_TRUE(LockStillStands(folder, kLockName));
}

}  // namespace
