#pragma once
// The game's answer to faults of its X display. SDL leaves Xlib's own handlers in place: a
// protocol error (a request about a window the window manager has just replaced, say) ends the
// program, and a broken connection (the X server ended) calls exit(), which runs the static
// destructors of a program whose threads still run. A cabinet's game must survive the first
// and end at once, and always, on the second. A game window that another client destroyed is
// lost as the display is: nothing can be shown again, and SDL's own waits for the window's
// events (hiding it on shut-down) would wait for ever.

struct SDL_Window;

namespace platform {

// Exit status of a game whose display (or window) went away.
constexpr int kDisplayLostStatus = 3;

// Installs the handlers when SDL video runs on X; nothing on any other driver. Called after each
// start of SDL's video, which puts its own error handler in front of the one it found.
void GuardXDisplay();

// Writes why the display that DISPLAY names cannot be opened, naming it, for a run that needs a
// picture and got SDL's fallback without a display.
void ReportMissingDisplay();

// A window of the game on X: from GuardGameWindow to ReleaseGameWindow a failed request that
// finds it gone (another client destroyed it) ends the game with kDisplayLostStatus.
void GuardGameWindow(SDL_Window* window);
// Asks the server whether the window still stands (ending the game as above when it does not),
// then stops guarding it: called just before the game destroys it itself.
void ReleaseGameWindow(SDL_Window* window);

// Each kind of failed request (request, minor code, error) is said once when it first fails;
// this says how often each failed in all and starts the count anew. Called when video stops.
void ReportFailedXRequests();

}  // namespace platform
