#include "platform/video/XDisplayGuard.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/system/DebugOutput.h"

namespace platform {
namespace {

// A protocol error names one failed request; the game goes on without what it asked for.
int ReportProtocolError(Display* display, XErrorEvent* error) {
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  char line[256];
  std::snprintf(line, sizeof line, "video: X request %u.%u failed (%s); ignored\n",
                static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                text);
  OutputDebugString(line);
  return 0;
}

// The connection is gone, and Xlib ends the process when this returns. Ending here skips the
// exit handlers and static destructors: they would wait on threads (JVS exchange, sound) that
// nobody stopped, and the window could not be drawn into again anyway. The kernel releases the
// run folder's lock with the process, so the cabinet can be started again at once.
int EndOnLostDisplay(Display* display) {
  char line[256];
  const char* name = display != nullptr ? DisplayString(display) : "";
  const int length = std::snprintf(line, sizeof line,
                                    "video: the display %s went away; the game ends (status %d)\n",
                                    name != nullptr ? name : "", kDisplayLostStatus);
  if (length > 0) {
    const size_t bytes = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                   : sizeof line - 1;
    const ssize_t written = ::write(STDERR_FILENO, line, bytes);
    (void)written;
  }
  ::_exit(kDisplayLostStatus);
}

}  // namespace

void GuardXDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  XSetErrorHandler(ReportProtocolError);
  XSetIOErrorHandler(EndOnLostDisplay);
}

}  // namespace platform
