#pragma once
// Ending the program on a fault it cannot go on from. Nothing here allocates: it is what runs
// when no memory is left.
#include <cstdint>

namespace platform {

// Writes "vorlax4: <text> (0x<code>)" and a newline to stderr and ends the process at once (no
// exit handlers run: they could need memory or hold locks). The exit status is the low byte of
// the code, so an out-of-memory stop (0x80000003) exits with 3.
[[noreturn]] void StopProgram(uint32_t code, const char* text);

}  // namespace platform
