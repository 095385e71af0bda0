#pragma once
// A cabinet's log often goes into a pipe to a logger that a supervisor runs; that logger may end
// or be restarted at any moment, and an operator may start the game with its output closed. The
// game must play on whatever becomes of its output: a coin taken must still be saved.
namespace platform {

// From now on a write to a pipe or socket whose reader has gone fails (EPIPE) instead of ending
// the process by SIGPIPE, and a standard stream (input, output, error) that is not open is
// opened on /dev/null: otherwise the next file the game opens would take its number, and the
// debug lines meant for stderr would be written into a backup file. Call it first in main.
void OutliveClosedOutput();

}  // namespace platform
