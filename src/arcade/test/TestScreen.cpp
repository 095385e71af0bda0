#include "arcade/test/TestScreen.h"

#include <cstdarg>
#include <cstdio>

// Formats into a 128-byte buffer, which vsnprintf cuts and terminates, and then hands the line to
// the screen's Text.
void TestText(TestScreen& screen, int32_t flags, int32_t x, int32_t y, uint32_t argb,
              const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  screen.Text(flags, x, y, line, argb);
}
