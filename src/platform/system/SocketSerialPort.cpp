// The serial backend over a socketpair. The data stream carries the bytes; a second socketpair of
// one-byte packets carries the modem lines, because a pty has none: every change of an end's RTS
// is sent to the other end, where it reads as CTS. A line change sent before some data is always
// seen by a reader that has received that data.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "platform/system/FdWait.h"
#include "platform/system/SerialPort.h"

namespace platform {

namespace {

class SocketSerialPort final : public SerialPort {
 public:
  SocketSerialPort(int dataFd, int lineFd) : dataFd_(dataFd), lineFd_(lineFd) {}
  ~SocketSerialPort() override {
    close(dataFd_);
    close(lineFd_);
  }

  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) override {
    return ReadWithin(dataFd_, buffer, capacity, timeoutMs);
  }

  bool Write(const uint8_t* data, int length) override { return WriteAll(dataFd_, data, length, true); }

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
    const int level = TakeLineLevels(lineFd_);
    if (level >= 0) cts_.store(level != 0);
    return cts_.load() ? 1 : 0;
  }

  std::string DescribeCts() const override { return "the simulated I/O board's sense line"; }

 private:
  int dataFd_;
  int lineFd_;
  std::atomic<bool> cts_{true};  // the link reads it from its thread and, for tests, the main one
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
