#pragma once
// Small helpers over file descriptors shared by the serial backends.
#include <cstdint>

namespace platform {

// Waits up to timeoutMs until fd has something to read; false on time-out or error.
bool WaitReadable(int fd, uint32_t timeoutMs);
// Reads what fd holds without blocking: the count, 0 when nothing is there, -1 when it is
// broken or closed by the other side.
int ReadAvailable(int fd, uint8_t* buffer, int capacity);
// Writes all bytes, waiting while the descriptor is full (at most about 5 s); false on error.
// Sockets are written without raising SIGPIPE when the other side has gone.
bool WriteAll(int fd, const uint8_t* data, int length, bool isSocket);

}  // namespace platform
