#pragma once
// The game's answer to faults of its X display. SDL leaves Xlib's own handlers in place: a
// protocol error (a request about a window the window manager has just replaced, say) ends the
// program, and a broken connection (the X server ended) calls exit(), which runs the static
// destructors of a program whose threads still run. A cabinet's game must survive the first
// and end at once, and always, on the second.

namespace platform {

// Exit status of a game whose display went away.
constexpr int kDisplayLostStatus = 3;

// Installs the handlers when SDL video runs on X; nothing on any other driver. Called after each
// start of SDL's video, which puts its own error handler in front of the one it found.
void GuardXDisplay();

}  // namespace platform
