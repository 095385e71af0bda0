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
// Reads what fd holds; when nothing is waiting, waits up to timeoutMs for the first byte (through
// the installed FirstByteWait). The count, 0 when nothing came, -1 as ReadAvailable.
int ReadWithin(int fd, uint8_t* buffer, int capacity, uint32_t timeoutMs);

// The wait of ReadWithin for a first byte. A test may put a stand-in in its place that decides,
// on a clock of its own, whether the far end's bytes come within a wait's limit, and notes the
// limit: a limit is then shown without being waited out. This base waits on the descriptor.
class FirstByteWait {
 public:
  virtual ~FirstByteWait() = default;
  // True when fd has something to read within timeoutMs (timeoutMs is never 0 here).
  virtual bool Wait(int fd, uint32_t timeoutMs) { return WaitReadable(fd, timeoutMs); }
};
// Test hook: the first-byte wait of every ReadWithin from now on, for all threads; null puts the
// system's back. A stand-in must outlive every thread that may still be reading through it.
void UseFirstByteWait(FirstByteWait* wait);

// Takes every modem-line level waiting on a side channel of one-byte levels (0 off, anything
// else on) without blocking: the last byte (0-255), or -1 when none was waiting.
int TakeLastLineByte(int fd);
// Writes all bytes, waiting while the descriptor is full (at most about 5 s); false on error.
// Sockets are written without raising SIGPIPE when the other side has gone.
bool WriteAll(int fd, const uint8_t* data, int length, bool isSocket);

}  // namespace platform
