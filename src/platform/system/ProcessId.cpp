/*
 * The result of getpid is cast to the unsigned 32-bit width that callers use.
 */
#include "platform/system/ProcessId.h"

#include <unistd.h>

namespace platform {

uint32_t ProcessId() { return static_cast<uint32_t>(::getpid()); }

}  // namespace platform
