#include "platform/video/SdlVideo.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system/LaunchSettings.h"
#include "platform/video/XDisplayGuard.h"

namespace platform {

namespace {

// Pins a loaded GL driver ("<path>/dri/<name>_dri.so").
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
  const char* path = info->dlpi_name;
  if (path != nullptr && std::strstr(path, "/dri/") != nullptr &&
      std::strstr(path, "_dri.so") != nullptr) {
    dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

// SDL falls back on a driver without a display (offscreen, dummy) when none of its display
// drivers starts. A run that asked for one by name (SDL_VIDEODRIVER, as the tests do) has what
// it wanted; any other run of a cabinet would play unseen, so it must not start.
bool ShowsWhatWasAskedFor() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string_view list = asked != nullptr ? asked : "";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    if (list.substr(start, end - start) == driver) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void KeepGlLibrariesLoaded() {
  for (const char* name : {"libEGL.so.1", "libGL.so.1", "libGLX.so.0"}) {
    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  dl_iterate_phdr(KeepDriverLoaded, nullptr);
}

bool StartVideo() {
  if (Settings().headless) {
    // Override priority: a display named in the environment must not win over --headless.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "video: SDL video start failed: %s\n", SDL_GetError());
    return false;
  }
  if (!Settings().headless && !ShowsWhatWasAskedFor()) {
    ReportMissingDisplay();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  GuardXDisplay();
  return true;
}

void StopVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) ReportFailedXRequests();
}

void SetGlAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

uintptr_t CreateGameWindow(const char* titleUtf8, int width, int height) {
  SetGlAttributes();
  SDL_Window* window = SDL_CreateWindow(titleUtf8 ? titleUtf8 : "", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, std::max(width, 1),
                                        std::max(height, 1), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "video: window creation failed: %s\n", SDL_GetError());
    return 0;
  }
  KeepGlLibrariesLoaded();
  GuardGameWindow(window);
  return WindowHandleOf(window);
}

// The desktop full-screen state asks the window manager to give the window the display, which
// also keeps panels and other windows off it. An X server started for the game alone has no
// window manager: nobody acts on that request and SDL still reports success, so the window takes
// the display's bounds itself, without a border, before it asks.
bool CoverDisplay(SDL_Window* window) {
  SDL_Rect bounds = {0, 0, 0, 0};
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w < 1 || bounds.h < 1) return false;
  SDL_SetWindowFullscreen(window, 0);
  SDL_SetWindowBordered(window, SDL_FALSE);
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_SetWindowSize(window, bounds.w, bounds.h);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  return true;
}

// SDL hides a shown window before it destroys it, and waits for the server to say it is hidden:
// a window that another client destroyed never is, so that is checked first.
void DestroyGameWindow(uintptr_t window) {
  if (window == 0) return;
  ReleaseGameWindow(SdlWindowOf(window));
  SDL_DestroyWindow(SdlWindowOf(window));
}

}  // namespace platform
