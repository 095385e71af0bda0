// The simulated network service as the README starts it: its usage on request, a bad option
// refused, and its content folder made with its parents, or named when it cannot be used.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/nesys/NesysWire.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/LocalPipe.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"

namespace {

std::string ServiceProgram() { return platform::ExecutableDirectory() + "/game/vxnesys"; }

// True once the log holds the text, within the safety net's seconds.
bool LogShows(const std::string& log, const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (ReadTextFile(log).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

// --help prints the usage and ends; an unknown option or one without its folder prints it too
// and ends with a failure, and none of them starts serving.
TEST(Vxnesys, UsageOnRequestAndForABadOption) {
  ScratchDirectory scratch;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"--run-dir", scratch.File("run"), "--help"}, 0, ""},
      {{"--serve"}, 2, "vxnesys: unknown option --serve"},
      {{"--content"}, 2, "vxnesys: --content needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const std::string log = scratch.File("log");
    const pid_t service = SpawnProgram(ServiceProgram(), c.arguments, log);
    EXPECT_EQ(WaitForExit(service, 60.0), c.status) << ReadTextFile(log);
    const std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("usage: vxnesys [--run-dir DIR] [--content DIR] [--help]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find("serving"), std::string::npos) << text;
  }
}

// The README's line names a content folder that does not exist yet: it is made, with its
// parents, and the three files are written into it.
TEST(Vxnesys, AMissingContentFolderIsMadeAndFilled) {
  ScratchDirectory scratch;
  const std::string content = scratch.File("game/content");
  const std::string log = scratch.File("log");
  const pid_t service =
      SpawnProgram(ServiceProgram(), {"--run-dir", scratch.File("run"), "--content", content}, log);
  ASSERT_GT(service, 0);
  const bool serving = LogShows(log, "vxnesys: serving", 60.0);
  kill(service, SIGTERM);
  EXPECT_EQ(WaitForExit(service, 60.0), 0) << ReadTextFile(log);
  ASSERT_TRUE(serving) << ReadTextFile(log);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(content)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"event_20261214090000.bin", "news_20261214090000.png",
                                             "ticker_20261214090000.txt"};
  EXPECT_EQ(names, expected);
}

// A content folder it cannot use (a file in the way) or content it cannot write there (a
// folder where a file goes) is named, once, and the service does not start: it makes nothing,
// not even its run folder, where a game would find no service.
TEST(Vxnesys, ContentItCannotOfferIsNamedAndNothingIsMade) {
  ScratchDirectory scratch;
  const std::string file = scratch.File("game");
  std::ofstream(file) << "in the way\n";
  const std::string taken = scratch.File("taken");
  std::filesystem::create_directories(taken + "/news_20261214090000.png");
  struct Case {
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {file + "/content",
       "vxnesys: cannot use the content folder " + file + "/content: " + file + " is not a folder"},
      {file, "vxnesys: cannot use the content folder " + file + ": it is there and is not a folder\n"},
      {taken, "vxnesys: cannot write the content file " + taken +
                  "/news_20261214090000.png: Is a directory\n"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string run = scratch.File("run-" + std::to_string(++number));
    const std::string log = scratch.File("log");
    const pid_t service =
        SpawnProgram(ServiceProgram(), {"--run-dir", run, "--content", c.content}, log);
    EXPECT_EQ(WaitForExit(service, 60.0), 1) << ReadTextFile(log);
    EXPECT_NE(ReadTextFile(log).find(c.message), std::string::npos) << ReadTextFile(log);
    EXPECT_FALSE(std::filesystem::exists(run)) << "the run folder is not made";
  }
}

// A second service on the same run folder is refused as a second game is: one line naming the
// folder and a failure status, before it touches the pipe. The first keeps serving on its pipe
// (a client still reaches it) until it is stopped, which removes the pipe.
TEST(Vxnesys, ASecondServiceOnTheSameRunFolderIsRefused) {
  ScratchDirectory scratch;
  const std::string run = scratch.File("run");
  const std::string firstLog = scratch.File("first.log");
  const pid_t first = SpawnProgram(ServiceProgram(), {"--run-dir", run}, firstLog);
  ASSERT_GT(first, 0);
  const bool serving = LogShows(firstLog, "vxnesys: serving", 60.0);
  const std::string secondLog = scratch.File("second.log");
  const pid_t second = SpawnProgram(ServiceProgram(), {"--run-dir", run}, secondLog);
  const int secondStatus = WaitForExit(second, 60.0);
  platform::Settings().runDir = run;
  platform::LocalPipe pipe;
  const bool reached = pipe.Open(nesys::kPipeName);
  pipe.Close();
  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, 60.0), 0) << ReadTextFile(firstLog);
  const bool pipeLeft = std::filesystem::exists(platform::LocalPipePath(nesys::kPipeName));
  platform::Settings().runDir.clear();
  ASSERT_TRUE(serving) << ReadTextFile(firstLog);
  EXPECT_EQ(secondStatus, 1) << ReadTextFile(secondLog);
  EXPECT_EQ(ReadTextFile(secondLog),
            "vxnesys: another service runs on the run folder " + run + "; this one ends\n");
  EXPECT_TRUE(reached) << "the first service's pipe was taken from it";
  EXPECT_FALSE(pipeLeft) << "the first service's pipe was left behind";
}

// Interrupted, asked to stop or hung up (the terminal it was started from closed), the service
// ends normally and removes its pipe, so that a later one or a game finds no dead pipe.
TEST(Vxnesys, EveryStopSignalEndsTheServiceAndRemovesItsPipe) {
  ScratchDirectory scratch;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string run = scratch.File("run-" + std::to_string(signal));
    const std::string log = scratch.File("log-" + std::to_string(signal));
    const pid_t service = SpawnProgram(ServiceProgram(), {"--run-dir", run}, log);
    ASSERT_GT(service, 0);
    const bool serving = LogShows(log, "vxnesys: serving", 60.0);
    kill(service, signal);
    EXPECT_EQ(WaitForExit(service, 60.0), 0) << ReadTextFile(log);
    ASSERT_TRUE(serving) << ReadTextFile(log);
    EXPECT_FALSE(std::filesystem::exists(run + "/nesystest.pipe")) << "the pipe was left behind";
  }
}

namespace {

// True when the process ignores hang-ups: the system drops every one sent to it.
bool IgnoresHangUps(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) != 0) continue;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    return (ignored & (1ull << (SIGHUP - 1))) != 0;
  }
  return false;
}

}  // namespace

// Started under nohup (the hang-up ignored), the service outlives the terminal it was started
// from: it keeps the hang-up ignored, so the one sent is dropped and a client still reaches its
// pipe, and a termination request still ends it normally and removes the pipe.
TEST(Vxnesys, StartedToIgnoreAHangUpTheServiceOutlivesItsTerminal) {
  ScratchDirectory scratch;
  const std::string run = scratch.File("run");
  const std::string log = scratch.File("log");
  const pid_t service = SpawnProgram("/usr/bin/nohup", {ServiceProgram(), "--run-dir", run}, log);
  ASSERT_GT(service, 0);
  const bool serving = LogShows(log, "vxnesys: serving", 60.0);
  const bool ignoresHangUps = IgnoresHangUps(service);
  kill(service, SIGHUP);
  platform::Settings().runDir = run;
  platform::LocalPipe pipe;
  const bool reached = pipe.Open(nesys::kPipeName);
  pipe.Close();
  platform::Settings().runDir.clear();
  kill(service, SIGTERM);
  EXPECT_EQ(WaitForExit(service, 60.0), 0) << ReadTextFile(log);
  ASSERT_TRUE(serving) << ReadTextFile(log);
  EXPECT_TRUE(ignoresHangUps) << "the service took the hang-up it was started to ignore";
  EXPECT_TRUE(reached) << "the service stopped serving after the hang-up";
  EXPECT_FALSE(std::filesystem::exists(run + "/nesystest.pipe")) << "the pipe was left behind";
}

// A run folder too long for the game's window socket (88 bytes, one past the limit) or for the
// service's own pipe (93) is refused at once with the limit named, and nothing is made: not the
// run folder, not the content.
TEST(Vxnesys, ARunFolderTooLongForItsSocketsIsRefused) {
  ScratchDirectory scratch;
  const std::string content = scratch.File("content");
  for (const size_t length : {size_t{88}, size_t{93}}) {
    SCOPED_TRACE(length);
    const std::string run = scratch.File(std::string(length - scratch.Path().size() - 1, 'r'));
    const std::string log = scratch.File("log");
    const pid_t service = SpawnProgram(ServiceProgram(), {"--run-dir", run, "--content", content}, log);
    EXPECT_EQ(WaitForExit(service, 60.0), 1) << ReadTextFile(log);
    const std::string message = "vxnesys: cannot use the run folder " + run + ": its path is " +
                                std::to_string(length) + " bytes long; a run folder may be 87 at most";
    EXPECT_NE(ReadTextFile(log).find(message), std::string::npos) << ReadTextFile(log);
    EXPECT_FALSE(std::filesystem::exists(run));
    EXPECT_FALSE(std::filesystem::exists(content));
  }
}
