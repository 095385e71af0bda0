#include "platform/video/XDisplayGuard.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/system/DebugOutput.h"
#include "platform/system/RunEndHook.h"

namespace platform {
namespace {

// A kind of failed request. A window that is gone makes the same requests fail every frame, so
// each kind is said once, when it first fails, and counted.
struct FailureKind {
  unsigned request = 0;
  unsigned minor = 0;
  unsigned error = 0;
  uint64_t count = 0;
  char text[96] = {};  // the error's name, as Xlib gives it
};

// A window of the game on its X connection.
struct GuardedWindow {
  Display* display = nullptr;
  Window window = 0;
};

constexpr int kMaxFailureKinds = 64;
constexpr char kWindowSubject[] = "the game's window on the display";
constexpr char kWindowGone[] = "was destroyed by another client";
constexpr int kMaxGuardedWindows = 8;

// The handlers run on whichever thread made the request; the lock keeps the tables whole.
std::mutex guardLock;
FailureKind failures[kMaxFailureKinds];
int failureKinds = 0;
uint64_t uncountedFailures = 0;  // of kinds past the table's end, said together
GuardedWindow guarded[kMaxGuardedWindows];

// Writes straight to stderr: the process ends right after, without flushing its streams.
void WriteNow(const char* line) {
  const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
  (void)written;
}

// Counts one failure; true when its kind failed for the first time (or is the first past the
// table's end) and is to be said.
bool CountFailure(const XErrorEvent& error, const char* text) {
  std::lock_guard<std::mutex> hold(guardLock);
  for (int i = 0; i < failureKinds; ++i) {
    FailureKind& kind = failures[i];
    if (kind.request == error.request_code && kind.minor == error.minor_code &&
        kind.error == error.error_code) {
      ++kind.count;
      return false;
    }
  }
  if (failureKinds == kMaxFailureKinds) return ++uncountedFailures == 1;
  FailureKind& kind = failures[failureKinds++];
  kind = FailureKind{error.request_code, error.minor_code, error.error_code, 1, {}};
  std::snprintf(kind.text, sizeof kind.text, "%s", text);
  return true;
}

bool IsGuarded(Display* display, XID resource) {
  std::lock_guard<std::mutex> hold(guardLock);
  for (const GuardedWindow& entry : guarded) {
    if (entry.display == display && entry.window != 0 && entry.window == resource) return true;
  }
  return false;
}

// The game's X window and connection, or false when SDL's window is not on X.
bool XWindowOf(SDL_Window* window, Display** display, Window* xWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  *display = info.info.x11.display;
  *xWindow = info.info.x11.window;
  return true;
}

// The display or the window is gone for good: the game ends at once. The exit handlers and
// static destructors are skipped: they would wait on threads (JVS exchange, sound) that nobody
// stopped, and SDL's shut-down would wait for events of a window that no longer exists. The
// kernel releases the run folder's lock with the process, so the cabinet can be started again
// at once.
[[noreturn]] void EndAsDisplayLost(const char* subject, Display* display, const char* event) {
  const char* name = display != nullptr ? DisplayString(display) : "";
  char line[256];
  std::snprintf(line, sizeof line, "video: %s %s %s; the game ends (status %d)\n", subject,
                name != nullptr ? name : "", event, kDisplayLostStatus);
  WriteNow(line);
  ReportFailedXRequests();
  ::_exit(FinishRun(kDisplayLostStatus));  // the game saves what it must first
}

// A protocol error names one failed request; the game goes on without what it asked for, unless
// the request found one of the game's windows gone.
int ReportProtocolError(Display* display, XErrorEvent* error) {
  const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (windowGone && IsGuarded(display, error->resourceid)) {
    EndAsDisplayLost(kWindowSubject, display, kWindowGone);
  }
  char text[96] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  if (!CountFailure(*error, text)) return 0;
  char line[320];
  std::snprintf(line, sizeof line,
                "video: X request %u.%u failed (%s); ignored, and its repeats are counted\n",
                static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                text);
  OutputDebugString(line);
  return 0;
}

// True when an X server still accepts a new connection on the display the game's connection
// went to.
bool ServerAnswers(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name == nullptr || name[0] == '\0') return false;
  Display* probe = XOpenDisplay(name);
  if (probe == nullptr) return false;
  XCloseDisplay(probe);
  return true;
}

// The connection is gone, and Xlib ends the process when this returns. Either the X server
// ended, or another client closed the game's connection while the server runs on (xkill does
// so): a fresh connection to the same display tells the two apart, so that the line sends
// whoever reads it to the server or to the client that closed the game.
int EndOnLostDisplay(Display* display) {
  if (ServerAnswers(display)) {
    EndAsDisplayLost("the connection to the display", display,
                     "was closed (the X server runs on: another client closed it)");
  }
  EndAsDisplayLost("the display", display, "went away");
}

}  // namespace

void GuardXDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  XSetErrorHandler(ReportProtocolError);
  XSetIOErrorHandler(EndOnLostDisplay);
}

void ReportMissingDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') {
    std::fprintf(stderr,
                 "video: cannot open a display (DISPLAY is not set); a game without a display "
                 "runs with --headless\n");
    return;
  }
  Display* probe = XOpenDisplay(name);
  if (probe == nullptr) {
    std::fprintf(stderr,
                 "video: cannot open the display %s (no X server accepts a connection there); "
                 "a game without a display runs with --headless\n",
                 name);
    return;
  }
  XCloseDisplay(probe);
  std::fprintf(stderr, "video: SDL's video did not start on the display %s (%s)\n", name,
               SDL_GetError());
}

void GuardGameWindow(SDL_Window* window) {
  GuardedWindow entry;
  if (!XWindowOf(window, &entry.display, &entry.window)) return;
  std::lock_guard<std::mutex> hold(guardLock);
  for (GuardedWindow& slot : guarded) {
    if (slot.window == 0) {
      slot = entry;
      return;
    }
  }
}

void ReleaseGameWindow(SDL_Window* window) {
  GuardedWindow entry;
  if (!XWindowOf(window, &entry.display, &entry.window) || !IsGuarded(entry.display, entry.window)) {
    return;
  }
  // A window that is gone fails this request, and the error handler ends the game.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(entry.display, entry.window, &attributes) == 0) {
    EndAsDisplayLost(kWindowSubject, entry.display, kWindowGone);
  }
  std::lock_guard<std::mutex> hold(guardLock);
  for (GuardedWindow& slot : guarded) {
    if (slot.display == entry.display && slot.window == entry.window) slot = GuardedWindow{};
  }
}

void ReportFailedXRequests() {
  std::lock_guard<std::mutex> hold(guardLock);
  char line[256];
  for (int i = 0; i < failureKinds; ++i) {
    std::snprintf(line, sizeof line, "video: X request %u.%u failed %llu time(s) in all (%s)\n",
                  failures[i].request, failures[i].minor,
                  static_cast<unsigned long long>(failures[i].count), failures[i].text);
    OutputDebugString(line);
  }
  if (uncountedFailures > 0) {
    std::snprintf(line, sizeof line, "video: %llu more X requests of other kinds failed\n",
                  static_cast<unsigned long long>(uncountedFailures));
    OutputDebugString(line);
  }
  failureKinds = 0;
  uncountedFailures = 0;
}

}  // namespace platform
