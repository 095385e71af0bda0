/*
 * Checks the platform clock and process helpers: the system performance counter runs in
 * nanoseconds until a ManualClock is installed with SetClock, debug text reaches a DebugCapture
 * only while one exists, and the executable's path and folder agree.
 */
#include <gtest/gtest.h>

#include "platform/system/Clock.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/ExecutableDirectory.h"

TEST(Clock, SystemCounterIsMonotonicInNanoseconds) {
  // A frequency of 1000000000 ticks a second means counter values are nanoseconds.
  EXPECT_EQ(platform::QueryPerformanceFrequency(), 1000000000);
  const int64_t first = platform::QueryPerformanceCounter();
  const int64_t second = platform::QueryPerformanceCounter();
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
}

TEST(Clock, AnInstalledClockReplacesTheSystemOneUntilRemoved) {
  platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  EXPECT_EQ(platform::QueryPerformanceFrequency(), 1000);
  const int64_t start = platform::QueryPerformanceCounter();
  clock.AdvanceSeconds(2.0);
  // Two seconds at 1000 ticks a second are exactly 2000 ticks, since the manual clock moves only
  // when advanced.
  EXPECT_EQ(platform::QueryPerformanceCounter() - start, 2000);
  platform::SetClock(nullptr);
  EXPECT_EQ(platform::QueryPerformanceFrequency(), 1000000000);
}

TEST(DebugOutput, TextReachesTheCaptureOnlyWhileItIsInstalled) {
  {
    platform::DebugCapture capture;
    platform::OutputDebugString("first line\n");
    // A null string is accepted and records nothing, so one text remains.
    platform::OutputDebugString(nullptr);
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_TRUE(capture.Contains("first line"));
    EXPECT_FALSE(capture.Contains("second"));
  }
  platform::OutputDebugString("after the capture\n");  // only stderr, no dangling sink
  platform::DebugCapture later;
  // A capture made later starts empty, so nothing carried over from the first.
  EXPECT_TRUE(later.Texts().empty());
}

TEST(ExecutableDirectory, IsTheDirectoryOfTheRunningProgram) {
  const std::string path = platform::ExecutablePath();
  const std::string directory = platform::ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(path.substr(0, directory.size() + 1), directory + "/");
  // No slash after the directory's own means the path names one entry directly inside that
  // directory.
  EXPECT_EQ(path.find('/', directory.size() + 1), std::string::npos);
  // Both an empty name and a missing folder make SetCurrentDirectory return false.
  EXPECT_FALSE(platform::SetCurrentDirectory(""));
  EXPECT_FALSE(platform::SetCurrentDirectory("/nonexistent/directory"));
}
