#include "platform/system/ProgramStop.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Runs in a signal handler: kill is safe there, and the interrupted code keeps its errno.
void PassHangUpOnAsTerminate(int) {
  const int saved = errno;
  ::kill(::getpid(), SIGTERM);
  errno = saved;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RestoreStopSignals() {
  for (const int stopSignal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(stopSignal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(stopSignal, &standard, nullptr);
  }
}

// Objects of the exiting thread's own storage are destroyed when exit() begins, before any
// exit handler or static object's destructor runs, however late those were made. So this one
// restores the stop signals before anything at exit can wait.
struct EndingWatch {
  ~EndingWatch() { RestoreStopSignals(); }
};

}  // namespace

void StopProgram(uint32_t code, const char* text) {
  char line[256];
  const int length = std::snprintf(line, sizeof line, "vorlax4: %s (0x%08X)\n",
                                   text != nullptr ? text : "stopped", static_cast<unsigned>(code));
  if (length > 0) {
    const size_t bytes = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                   : sizeof line - 1;
    ssize_t written = ::write(STDERR_FILENO, line, bytes);
    (void)written;
  }
  ::_exit(static_cast<int>(code & 0xFFu));
}

void EndOnHangUpAsOnTerminate() {
  struct sigaction current {};
  if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = PassHangUpOnAsTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &action, nullptr);
}

void EndOnStopSignalsOnceEnding() {
  thread_local EndingWatch watch;
  // A program ended by exit() on another thread: the main thread's watch does not run then, so
  // the stop signals go back to their default action once the exit handlers reach this one.
  static const bool registered = std::atexit(RestoreStopSignals) == 0;
  (void)registered;
}

}  // namespace platform
