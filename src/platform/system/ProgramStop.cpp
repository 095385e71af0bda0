#include "platform/system/ProgramStop.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Runs in a signal handler: kill is safe there, and the interrupted code keeps its errno.
void PassHangUpOnAsTerminate(int) {
  const int saved = errno;
  ::kill(::getpid(), SIGTERM);
  errno = saved;
}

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

}  // namespace platform
