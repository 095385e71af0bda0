#pragma once
// What the game does once before its process ends, however its run ends: the loop ended (its
// frames played, a stop signal, the window closed) or the display went away, where the process
// ends at once from inside the X library's handler. Platform code may not call the game, so the
// game installs a function here at start and every end calls FinishRun.
namespace platform {

// Gives 0, or an exit status that wins over the one the run was to end with.
using RunEndHook = int (*)();

// Installs the hook (null: none) for the run about to start; it has not run yet.
void SetRunEndHook(RunEndHook hook);

// Runs the hook on its first call in the run; gives the status the process is to end with: the
// hook's, when it gave one, else `status`. Later calls give the same answer without running it
// again.
int FinishRun(int status);

}  // namespace platform
