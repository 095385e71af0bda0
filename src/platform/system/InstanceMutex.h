#pragma once
// A named mutex that marks one running instance per name, machine-wide for the user: a lock
// file in the run directory held with flock until the process ends.
#include <cstdint>

namespace platform {

using MutexHandle = uintptr_t;

// Creates (or opens) the named mutex. *alreadyExists tells whether another holder, in this or
// another process, had it already. Returns 0 when no mutex can be made.
MutexHandle CreateMutex(const char16_t* name, bool* alreadyExists);
// True when another process holds the named mutex at this moment. The mutex is not kept (only
// looked at for an instant), so a caller that must not hold it yet can ask: the launcher, before
// the game's application makes it.
bool MutexHeldElsewhere(const char16_t* name);
// Gives the mutex up before the process ends (the game never does; tests that start several
// applications in one process do).
void CloseMutex(MutexHandle mutex);

}  // namespace platform
