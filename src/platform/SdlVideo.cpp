#include "platform/SdlVideo.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

#include "platform/LaunchSettings.h"

namespace platform {

namespace {

// SDL unloads the GL libraries with the last GL window. Reloading the driver for every window is
// slow (software drivers bring a compiler), and the driver loses a block at each unload, so the
// libraries that SDL loaded stay in the process once the first window exists.
void KeepGlLibrariesLoaded() {
  static bool kept = false;
  if (kept) return;
  kept = true;
  for (const char* name : {"libEGL.so.1", "libGL.so.1", "libGLX.so.0"}) {
    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace

bool StartVideo() {
  if (Settings().headless) {
    // Override priority: a display named in the environment must not win over --headless.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "video: SDL video start failed: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void StopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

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
  return WindowHandleOf(window);
}

void DestroyGameWindow(uintptr_t window) {
  if (window != 0) SDL_DestroyWindow(SdlWindowOf(window));
}

}  // namespace platform
