#pragma once
// Ending the program: on a fault it cannot go on from (nothing here allocates: it is what runs
// when no memory is left), on a hang-up, and on a stop signal once it is already ending.
#include <cstdint>

namespace platform {

// Writes "vorlax4: <text> (0x<code>)" and a newline to stderr and ends the process at once (no
// exit handlers run: they could need memory or hold locks). The exit status is the low byte of
// the code, so an out-of-memory stop (0x80000003) exits with 3.
[[noreturn]] void StopProgram(uint32_t code, const char* text);

// From now on a hang-up (SIGHUP: the terminal the program was started from has gone) ends the
// program as a termination request (SIGTERM) does: in order, through whatever handles SIGTERM,
// so that nothing it made for other processes (its window socket, a pipe) is left behind. A
// hang-up that the program was started to ignore (nohup) stays ignored.
void EndOnHangUpAsOnTerminate();

// From the moment the program starts to end (exit() on the calling thread, whether a library
// called it or main returned) the stop signals (SIGINT, SIGTERM, SIGHUP) take their default
// action again: no main loop reads a stop request any more, so a request would be lost, and an
// exit handler that waits for ever would keep the process (and its run folder's lock) alive. A
// signal the program was started to ignore stays ignored. Call it from the main thread; while
// the program runs, the stop signals keep doing what their handlers do.
void EndOnStopSignalsOnceEnding();

}  // namespace platform
