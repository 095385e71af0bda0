#pragma once
// Small helpers over file descriptors shared by the serial backends.
#include <cstdint>

namespace platform {

// Waits up to timeoutMs until fd has something to read; false on time-out or error.
bool WaitReadable(int fd, uint32_t timeoutMs);
// Reads what fd holds without blocking: the count, 0 when nothing is there, -1 when it is
// broken or closed by the other side (a read of zero bytes: a socket's end of stream, a
// hung-up tty's; a tty must therefore be set so that an empty read fails instead, see
// TtySerialPort).
int ReadAvailable(int fd, uint8_t* buffer, int capacity);
// Reads what fd holds; when nothing is waiting, waits up to timeoutMs for the first byte. The
// count, 0 when nothing came, -1 as ReadAvailable.
int ReadWithin(int fd, uint8_t* buffer, int capacity, uint32_t timeoutMs);
// Takes every modem-line level waiting on a side channel of one-byte levels (0 off, anything
// else on) without blocking: the last byte (0-255), or -1 when none was waiting.
int TakeLastLineByte(int fd);
// Writes all bytes, waiting while the descriptor is full (at most about 5 s); false on error.
// Sockets are written without raising SIGPIPE when the other side has gone.
bool WriteAll(int fd, const uint8_t* data, int length, bool isSocket);

}  // namespace platform
