// The game main as the launcher runs it makes a stop signal end a program that is already
// ending: a library's exit() in the middle of the run starts an end in which no loop reads stop
// requests any more, and an exit handler that waits for ever would otherwise keep the cabinet's
// process alive against its supervisor's SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/GameChain.h"
#include "tools/sim/SimCabinet.h"

// A named namespace: the folder's sources may be compiled together in one file.
namespace game_main_stop_signal {

// Only a safety net: a process that the stop signal did not end is ended by the alarm after
// this long, by another signal than the one the test expects.
constexpr unsigned kSafetySeconds = 120;

// Runs at exit, before the static objects go down: the supervisor's SIGTERM comes meanwhile,
// and the handler then waits for ever, as one waiting on a thread nobody stopped would.
void TerminatedThenWaitForEver() {
  ::kill(::getpid(), SIGTERM);
  for (;;) ::pause();
}

// Inside the main loop, as a library's exit() comes from inside it.
void ExitFromTheLoop() {
  ::alarm(kSafetySeconds);
  std::atexit(TerminatedThenWaitForEver);
  std::exit(0);
}

// The run folder of the test's child, named after the test process that removes it.
std::string RunFolder(pid_t test) {
  return std::filesystem::temp_directory_path().string() + "/vorlax-stop-" + std::to_string(test);
}

[[noreturn]] void RunUntilExit() {
  static const std::string runDir = RunFolder(::getppid());
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  // Never destroyed: the run does not end normally.
  platform::SetDirect3DProvider(new platform::RecordingDirect3D);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();
  LaunchHooks hooks;
  hooks.frameLimit = 600;
  hooks.beforeJvsPoll = ExitFromTheLoop;
  GameMain(hooks);
  std::fprintf(stderr, "the run ended without the exit\n");
  std::_Exit(2);
}

TEST(GameMain, AStopSignalEndsAGameThatIsAlreadyEnding) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunUntilExit(), ::testing::KilledBySignal(SIGTERM), "");
  std::error_code ignored;
  std::filesystem::remove_all(RunFolder(::getpid()), ignored);
}

}  // namespace game_main_stop_signal
