#pragma once
// A game window on the test's X display, made in a forked child as the game makes its own: video
// started as in a windowed run, a small window shown. The child ends at once with status 10 when
// video does not start and 11 when the window is not an X window.
// Include it after the test framework: the X library's macros (None) would break its names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>

#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"

struct ChildGameWindow {
  uintptr_t handle;  // the game's window
  Display* display;  // the game's own connection
  Window window;     // its X window
};

inline ChildGameWindow ShowGameWindowInChild() {
  platform::Settings().headless = false;
  if (!platform::StartVideo()) std::_Exit(10);
  const uintptr_t handle = platform::CreateGameWindow("Vorlax 4", 64, 64);
  SDL_ShowWindow(platform::SdlWindowOf(handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (handle == 0 || SDL_GetWindowWMInfo(platform::SdlWindowOf(handle), &info) != SDL_TRUE) {
    std::_Exit(11);
  }
  return ChildGameWindow{handle, info.info.x11.display, info.info.x11.window};
}
