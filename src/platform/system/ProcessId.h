#pragma once
// The id of the running process, which tells apart the files that processes of the game make
// side by side in one folder.
#include <cstdint>

namespace platform {

uint32_t ProcessId();

}  // namespace platform
