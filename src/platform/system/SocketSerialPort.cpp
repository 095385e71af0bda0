// The serial backend over a socketpair. The data stream carries the bytes; a second socketpair of
// packets carries the modem lines, because a socket has none: every change of an end's RTS is sent
// to the other end as a one-byte packet, where it reads as CTS. A line change sent before some
// data is always seen by a reader that has received that data.
// The pair joins two threads of one program, with no wire between them: an end that has handled
// what it read says so with an eight-byte packet, the count of bytes it has read, and the other
// end waits for its answer until that count covers every byte it wrote, however late that comes.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/system/FdWait.h"
#include "platform/system/SerialPort.h"

namespace platform {

namespace {

// How often a wait for the far end's mark looks again: another thread (a test page reading the
// sense line) may take the mark from the side channel between a look and the wait. A slice of
// the wait, not a limit on it.
constexpr int kLookAgainMs = 10;

class SocketSerialPort final : public SerialPort {
 public:
  SocketSerialPort(int dataFd, int lineFd) : dataFd_(dataFd), lineFd_(lineFd) {}
  ~SocketSerialPort() override {
    close(dataFd_);
    close(lineFd_);
  }

  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) override {
    const int got = ReadWithin(dataFd_, buffer, capacity, timeoutMs);
    if (got > 0) read_.fetch_add(static_cast<uint64_t>(got));
    return got;
  }

  bool Write(const uint8_t* data, int length) override {
    written_.fetch_add(static_cast<uint64_t>(length > 0 ? length : 0));
    return WriteAll(dataFd_, data, length, true);
  }

  // Only changes travel, so an end that rarely looks at its CTS is not flooded.
  bool SetRts(bool on) override {
    if (rtsSent_ && rts_ == on) return true;
    uint8_t level = on ? 1 : 0;
    if (send(lineFd_, &level, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) return false;
    rts_ = on;
    rtsSent_ = true;
    return true;
  }

  int GetCts() override {
    TakeLinePackets();
    return cts_.load() ? 1 : 0;
  }

  std::string DescribeCts() const override { return "the simulated I/O board's sense line"; }

  // The answer is whatever the far end wrote before its mark: the limit does not apply.
  int ReadReply(uint8_t* buffer, int capacity, uint32_t) override {
    const int got = Read(buffer, capacity, 0);
    if (got != 0) return got;
    const bool whole = WaitHandled();
    const int late = Read(buffer, capacity, 0);
    return whole || late > 0 ? late : -1;
  }

  bool WaitHandled() override {
    for (;;) {
      if (!TakeLinePackets()) return false;
      if (handled_.load() >= written_.load()) return true;
      pollfd entry{lineFd_, POLLIN, 0};
      poll(&entry, 1, kLookAgainMs);
    }
  }

  void MarkHandled() override {
    const uint64_t count = read_.load();
    uint8_t packet[sizeof count];
    std::memcpy(packet, &count, sizeof count);
    send(lineFd_, packet, sizeof packet, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  // Takes every packet waiting on the side channel: line levels and handled counts. False when
  // the other end has gone.
  bool TakeLinePackets() {
    std::lock_guard<std::mutex> hold(lineLock_);
    for (;;) {
      uint8_t packet[16];
      const ssize_t got = recv(lineFd_, packet, sizeof packet, MSG_DONTWAIT);
      if (got == 1) {
        cts_.store(packet[0] != 0);
      } else if (got == static_cast<ssize_t>(sizeof(uint64_t))) {
        uint64_t count = 0;
        std::memcpy(&count, packet, sizeof count);
        if (count > handled_.load()) handled_.store(count);
      } else if (got == 0) {
        return false;
      } else if (got < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      }
    }
  }

  int dataFd_;
  int lineFd_;
  std::mutex lineLock_;   // the link's thread and, for tests and test pages, the main one look
  std::atomic<bool> cts_{true};
  std::atomic<uint64_t> written_{0};  // bytes this end wrote
  std::atomic<uint64_t> read_{0};     // bytes this end read
  std::atomic<uint64_t> handled_{0};  // bytes the other end says it has handled
  bool rts_ = true;
  bool rtsSent_ = false;
};

void CloseAll(const int* fds, int count) {
  for (int i = 0; i < count; ++i) {
    if (fds[i] >= 0) close(fds[i]);
  }
}

}  // namespace

bool CreateSocketSerialPair(std::unique_ptr<SerialPort>& first, std::unique_ptr<SerialPort>& second) {
  int fds[4] = {-1, -1, -1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return false;
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds + 2) != 0) {
    CloseAll(fds, 4);
    return false;
  }
  SocketSerialPort* a = new SocketSerialPort(fds[0], fds[2]);
  if (a == nullptr) {
    CloseAll(fds, 4);
    return false;
  }
  SocketSerialPort* b = new SocketSerialPort(fds[1], fds[3]);
  if (b == nullptr) {
    delete a;
    CloseAll(fds + 1, 1);
    CloseAll(fds + 3, 1);
    return false;
  }
  first.reset(a);
  second.reset(b);
  return true;
}

}  // namespace platform
