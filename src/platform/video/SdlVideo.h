#pragma once
// SDL video start-up and the game's window. The window is made for an OpenGL 3.3 core context
// (the graphics device creates the context on it) and starts hidden: the device shows it at the
// back-buffer size. Everywhere outside src/platform/ a window is its handle: the SDL_Window
// pointer as an integer, 0 for none.
#include <cstdint>

struct SDL_Window;

namespace platform {

// Starts SDL's video subsystem; with Settings().headless it uses the "offscreen" driver whatever
// the environment says. Without it a start that finds no display fails (the reason, naming the
// display, is on stderr), unless SDL_VIDEODRIVER asked for a driver without one by name.
// Starts are counted: every successful StartVideo needs one StopVideo; the last one says how
// often each kind of X request failed.
bool StartVideo();
void StopVideo();

// The OpenGL attributes the device's context needs (3.3 core, RGB8, no depth in the window: the
// back buffer with its depth-stencil lives in an offscreen framebuffer). Set before a window or a
// context is created.
void SetGlAttributes();

// Creates the hidden game window (video must be started); returns its handle or 0. A size below 1
// becomes 1. A window on X that another client destroys ends the game (XDisplayGuard.h).
uintptr_t CreateGameWindow(const char* titleUtf8, int width, int height);
void DestroyGameWindow(uintptr_t window);

// Makes the window cover its whole display, with or without a window manager; false when the
// display's bounds cannot be read.
bool CoverDisplay(SDL_Window* window);

// SDL unloads the GL libraries and their driver with the last GL window. Reloading them for every
// window is slow (software drivers bring a compiler) and loses the blocks they keep in globals,
// so the ones loaded so far stay in the process: called after a GL window or context is made.
void KeepGlLibrariesLoaded();

inline SDL_Window* SdlWindowOf(uintptr_t window) { return reinterpret_cast<SDL_Window*>(window); }
inline uintptr_t WindowHandleOf(SDL_Window* window) { return reinterpret_cast<uintptr_t>(window); }

}  // namespace platform
