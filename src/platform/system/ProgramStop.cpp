#include "platform/system/ProgramStop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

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

}  // namespace platform
