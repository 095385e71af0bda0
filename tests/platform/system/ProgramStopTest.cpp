// Stop signals while the program runs and once it is ending. While it runs a stop signal is a
// request that the main loop reads; once exit() has begun nothing reads requests any more, so a
// stop signal must end the process even when something at exit waits for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "platform/system/ProgramStop.h"
#include "platform/system/Thread.h"

namespace {

// A child that should end by itself is ended by SIGALRM after this long, so that a hang fails
// the test instead of holding ctest.
constexpr unsigned kExitSafetyNetSeconds = 60;

// What a running program has: a handler that only records the request for the main loop (the
// window layer's, or the network service's).
volatile sig_atomic_t requested = 0;
void RecordRequest(int) { requested = 1; }

// A thread the program started and nobody stops at exit.
std::atomic<bool> runnerStopped{false};
uint32_t RunUntilStopped(void*) {
  while (!runnerStopped.load()) platform::Sleep(1);
  return 0;
}
platform::Thread* runner = nullptr;

int signalDuringExit = 0;
bool waitAtExit = false;

// Runs at exit as the destructor of a static made after start-up does (the JVS link's state,
// say): the stop signal reaches the process meanwhile, and then it waits on a thread it did not
// stop, which never ends.
void SignalThenWaitOnTheRunner() {
  ::kill(::getpid(), signalDuringExit);
  if (waitAtExit) runner->Wait();
}

enum class HangUp { kAsTerminate, kIgnored };

struct ExitCase {
  const char* what;
  int signal;
  HangUp hangUp;
  bool waits;
  std::function<bool(int)> ends;
};

[[noreturn]] void ExitWhileASignalArrives(const ExitCase& c) {
  alarm(kExitSafetyNetSeconds);
  std::signal(SIGINT, RecordRequest);
  std::signal(SIGTERM, RecordRequest);
  if (c.hangUp == HangUp::kIgnored) std::signal(SIGHUP, SIG_IGN);
  platform::EndOnHangUpAsOnTerminate();
  platform::EndOnStopSignalsOnceEnding();
  runner = new platform::Thread;
  if (!runner->Start(RunUntilStopped, nullptr)) std::_Exit(2);
  signalDuringExit = c.signal;
  waitAtExit = c.waits;
  std::atexit(SignalThenWaitOnTheRunner);
  std::exit(0);
}

// A stop signal sent while the program runs is a request its main loop reads: the handler
// records it and the program goes on (here to end with status 0 when the request was seen).
[[noreturn]] void SignalWhileRunning(int signal) {
  alarm(kExitSafetyNetSeconds);
  std::signal(SIGINT, RecordRequest);
  std::signal(SIGTERM, RecordRequest);
  platform::EndOnHangUpAsOnTerminate();
  platform::EndOnStopSignalsOnceEnding();
  ::kill(::getpid(), signal);
  // The signal may reach another thread first: wait for the handler a bounded number of passes.
  for (int pass = 0; pass < 10000 && requested == 0; ++pass) platform::Sleep(1);
  std::exit(requested != 0 ? 0 : 1);
}

}  // namespace

TEST(ProgramStop, AStopSignalEndsAProgramThatIsAlreadyEnding) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ExitCase cases[] = {
      {"a termination request during a hung exit", SIGTERM, HangUp::kAsTerminate, true,
       ::testing::KilledBySignal(SIGTERM)},
      {"an interrupt during a hung exit", SIGINT, HangUp::kAsTerminate, true,
       ::testing::KilledBySignal(SIGINT)},
      {"a hang-up during a hung exit", SIGHUP, HangUp::kAsTerminate, true,
       ::testing::KilledBySignal(SIGHUP)},
      // Started under nohup: the hang-up stays ignored, and the exit goes on to its status.
      {"an ignored hang-up during exit", SIGHUP, HangUp::kIgnored, false,
       ::testing::ExitedWithCode(0)},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(ExitWhileASignalArrives(c), c.ends, "");
  }
}

TEST(ProgramStop, WhileTheProgramRunsAStopSignalStaysARequest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(SignalWhileRunning(signal), ::testing::ExitedWithCode(0), "");
  }
}
