#include "platform/system/FdWait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<FirstByteWait*> g_firstByteWaitStandIn{nullptr};

// The system's wait lives to the very end of the program (never destroyed), like the socket
// calls: a reader still running while the static objects go down at exit finds it whole.
FirstByteWait& FirstByteWaits() {
  static FirstByteWait* const system = new FirstByteWait();
  FirstByteWait* standIn = g_firstByteWaitStandIn.load(std::memory_order_acquire);
  return standIn != nullptr ? *standIn : *system;
}

}  // namespace

void UseFirstByteWait(FirstByteWait* wait) {
  g_firstByteWaitStandIn.store(wait, std::memory_order_release);
}

bool WaitReadable(int fd, uint32_t timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    int ready = poll(&entry, 1, static_cast<int>(timeoutMs));
    // After a signal the whole time-out starts again.
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

int ReadAvailable(int fd, uint8_t* buffer, int capacity) {
  if (capacity <= 0) return 0;
  for (;;) {
    ssize_t got = read(fd, buffer, static_cast<size_t>(capacity));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int ReadWithin(int fd, uint8_t* buffer, int capacity, uint32_t timeoutMs) {
  int got = ReadAvailable(fd, buffer, capacity);
  // Bytes already there, a broken descriptor, or a zero time-out all return at once without
  // waiting.
  if (got != 0 || timeoutMs == 0) return got;
  if (!FirstByteWaits().Wait(fd, timeoutMs)) return 0;
  return ReadAvailable(fd, buffer, capacity);
}

int TakeLastLineByte(int fd) {
  int last = -1;
  uint8_t byte = 0;
  while (read(fd, &byte, 1) == 1) last = byte;
  return last;
}

bool WriteAll(int fd, const uint8_t* data, int length, bool isSocket) {
  int done = 0;
  int fullWaits = 0;
  while (done < length) {
    size_t rest = static_cast<size_t>(length - done);
    ssize_t put = isSocket ? send(fd, data + done, rest, MSG_NOSIGNAL) : write(fd, data + done, rest);
    if (put > 0) {
      done += static_cast<int>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // At most 50 pauses of up to 100 ms each, about 5 s in all.
      if (++fullWaits > 50) return false;
      pollfd entry{fd, POLLOUT, 0};
      poll(&entry, 1, 100);
      continue;
    }
    // A write of zero bytes and any other error end here.
    return false;
  }
  return true;
}

}  // namespace platform
