/*
 * Checks the per-name single-instance tools kept in the run directory: run file names, mutexes
 * shared across processes, and the window beacon through which a second process asks the first to
 * raise its window. SetUp points Settings().runDir at a scratch folder not yet made, and TearDown
 * clears it. InChild forks so another process can claim or look at the same name, and reports what
 * it saw through its exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/system/InstanceMutex.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/RunDirectory.h"
#include "platform/system/WindowBeacon.h"
#include "support/ScratchDirectory.h"

namespace {

class Instance : public ::testing::Test {
 protected:
  void SetUp() override { platform::Settings().runDir = scratch_.File("run"); }
  void TearDown() override { platform::Settings().runDir.clear(); }

  // Runs `body` in a child process and returns its exit status.
  template <typename Body>
  int InChild(Body body) {
    const pid_t child = fork();
    // _exit skips exit handlers and static destructors in the forked copy of the test runner, so
    // the child neither flushes the parent's buffered output again nor runs its cleanup.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports -1, which no test takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScratchDirectory scratch_;
};

}  // namespace

TEST_F(Instance, RunFilesAreNamedWithoutAmbiguity) {
  const std::string run = scratch_.File("run");
  // Space, underscore, dot and slash each become an underscore and four hex digits (_0020, _005F,
  // _002E, _002F), so "../x" stays inside the folder and an escaped name cannot match a plain one.
  EXPECT_EQ(platform::RunFilePath(u"Vorlax 4", ".lock"), run + "/Vorlax_00204.lock");
  EXPECT_EQ(platform::RunFilePath(u"a_b", ".x"), run + "/a_005Fb.x");
  EXPECT_EQ(platform::RunFilePath(u"../x", ".x"), run + "/_002E_002E_002Fx.x");
  // An empty name gives an empty path rather than a file named only by its suffix.
  EXPECT_EQ(platform::RunFilePath(u"", ".x"), "");
  struct stat info{};
  // The run folder did not exist at SetUp; RunFilePath made it, with mode 0700.
  ASSERT_EQ(stat(run.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Instance, RunDirectoryThatIsNotOursIsRefused) {
  // A link where the directory should be could send the lock files elsewhere.
  ASSERT_EQ(symlink("/tmp", scratch_.File("run").c_str()), 0);
  // With a symbolic link in place of the folder, RunDirectory returns empty and CreateMutex fails
  // with 0.
  EXPECT_EQ(platform::RunDirectory(), "");
  bool exists = true;
  EXPECT_EQ(platform::CreateMutex(u"Vorlax 4", &exists), 0u);
}

TEST_F(Instance, MutexIsHeldOncePerNameAcrossProcesses) {
  bool exists = true;
  EXPECT_NE(platform::CreateMutex(u"Vorlax 4", &exists), 0u);
  EXPECT_FALSE(exists);
  // A second claim in the same process still gets a handle but reports the name as existing; a
  // different name is claimed independently.
  EXPECT_NE(platform::CreateMutex(u"Vorlax 4", &exists), 0u);
  EXPECT_TRUE(exists);  // a second claim in the same process
  EXPECT_NE(platform::CreateMutex(u"Other", &exists), 0u);
  EXPECT_FALSE(exists);
  // The child gets a handle too yet sees the name as held, and returns 1 only in that case.
  const int childSaw = InChild([] {
    bool childExists = false;
    return platform::CreateMutex(u"Vorlax 4", &childExists) != 0 && childExists ? 1 : 0;
  });
  EXPECT_EQ(childSaw, 1);
}

TEST_F(Instance, ClosedMutexCanBeTakenAgain) {
  bool exists = true;
  const platform::MutexHandle mutex = platform::CreateMutex(u"Closed", &exists);
  ASSERT_NE(mutex, 0u);
  // Closing the handle frees the name: the child claims it as new, and after the child ends the
  // parent does as well.
  platform::CloseMutex(mutex);
  const int childClaimed = InChild([] {
    bool childExists = true;
    return platform::CreateMutex(u"Closed", &childExists) != 0 && !childExists ? 1 : 0;
  });
  EXPECT_EQ(childClaimed, 1);
  EXPECT_NE(platform::CreateMutex(u"Closed", &exists), 0u);
  EXPECT_FALSE(exists);
}

TEST_F(Instance, MutexOfAnEndedProcessIsFreeAgain) {
  // The child's claim goes with its process when it exits, leaving the name free for the parent.
  const int childClaimed = InChild([] {
    bool exists = true;
    return platform::CreateMutex(u"Ended", &exists) != 0 && !exists ? 1 : 0;
  });
  EXPECT_EQ(childClaimed, 1);
  bool exists = true;
  EXPECT_NE(platform::CreateMutex(u"Ended", &exists), 0u);
  EXPECT_FALSE(exists);
}

// Another process sees whether a mutex is held without keeping it: a name never made and a
// name given up are free, and stay free to be taken after the look.
TEST_F(Instance, AnotherProcessSeesAHeldMutexWithoutTakingIt) {
  EXPECT_FALSE(platform::MutexHeldElsewhere(u"Held"));
  bool exists = true;
  ASSERT_NE(platform::CreateMutex(u"Held", &exists), 0u);
  // GivenUp is claimed and closed at once, so it has existed but is free.
  platform::CloseMutex(platform::CreateMutex(u"GivenUp", &exists));
  const int held = InChild([] { return platform::MutexHeldElsewhere(u"Held") ? 1 : 0; });
  EXPECT_EQ(held, 1);
  // The child looks at GivenUp and then claims it as new, which shows that looking takes no hold.
  const int freeAfterTheLook = InChild([] {
    bool childExists = true;
    const bool seen = platform::MutexHeldElsewhere(u"GivenUp");
    return !seen && platform::CreateMutex(u"GivenUp", &childExists) != 0 && !childExists ? 1 : 0;
  });
  EXPECT_EQ(freeAfterTheLook, 1);
}

TEST_F(Instance, BeaconReceivesRaiseRequestsOfOtherProcesses) {
  platform::WindowBeacon beacon;
  ASSERT_TRUE(beacon.Open(u"Vorlax 4"));
  // No request is waiting right after Open.
  EXPECT_EQ(beacon.TakeRaiseRequests(), 0);
  const int found = InChild([] { return platform::RemoteWindowExists(u"Vorlax 4") ? 1 : 0; });
  EXPECT_EQ(found, 1);
  const int raised = InChild([] { return platform::RaiseRemoteWindow(u"Vorlax 4") ? 1 : 0; });
  EXPECT_EQ(raised, 1);
  int raises = 0;
  // Requests come from another process, so the loop polls up to 50 times about 1 ms apart for the
  // first to arrive.
  for (int pass = 0; pass < 50 && raises == 0; ++pass) {
    raises += beacon.TakeRaiseRequests();
    usleep(1000);
  }
  EXPECT_EQ(raises, 1);  // the look-up alone asked for nothing
  EXPECT_FALSE(platform::RemoteWindowExists(u"Nobody"));
  EXPECT_FALSE(platform::RaiseRemoteWindow(u"Nobody"));
}

TEST_F(Instance, SecondBeaconForALiveClassIsRefusedAndAStaleOneReplaced) {
  platform::WindowBeacon first;
  ASSERT_TRUE(first.Open(u"Class"));
  platform::WindowBeacon second;
  EXPECT_FALSE(second.Open(u"Class"));
  first.Close();
  // After Close the class is no longer found.
  EXPECT_FALSE(platform::RemoteWindowExists(u"Class"));
  // A socket file left by a process that died is taken over.
  const int childOpened = InChild([] {
    // A static beacon opened in the child is never closed, leaving its file behind once the child
    // ends.
    static platform::WindowBeacon leftBehind;
    return leftBehind.Open(u"Class") ? 1 : 0;  // _exit skips the destructor
  });
  EXPECT_EQ(childOpened, 1);
  // With its owner gone, the leftover beacon is taken as stale, and second opens in its place.
  EXPECT_TRUE(second.Open(u"Class"));
  EXPECT_TRUE(platform::RemoteWindowExists(u"Class"));
}
