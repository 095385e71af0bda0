#include "platform/system/ClosedOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

// Opens /dev/null under the number of a standard stream that is not open. The streams below it
// are open by then, so open() gives this very number; dup2 covers any other answer.
void OpenOnNullWhenClosed(int stream) {
  if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) return;
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || null == stream) return;
  ::dup2(null, stream);
  ::close(null);
}

}  // namespace

void OutliveClosedOutput() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) OpenOnNullWhenClosed(stream);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace platform
