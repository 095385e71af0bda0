// The serial backend for a real tty: raw 115200 8N1 without flow control; RTS is driven and CTS
// read through the modem-line ioctls.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/FdWait.h"
#include "platform/system/SerialPort.h"

namespace platform {

namespace {

class TtySerialPort final : public SerialPort {
 public:
  explicit TtySerialPort(int fd) : fd_(fd) {}
  ~TtySerialPort() override { close(fd_); }

  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) override {
    int got = ReadAvailable(fd_, buffer, capacity);
    if (got != 0 || timeoutMs == 0) return got;
    if (!WaitReadable(fd_, timeoutMs)) return 0;
    return ReadAvailable(fd_, buffer, capacity);
  }

  bool Write(const uint8_t* data, int length) override { return WriteAll(fd_, data, length, false); }

  bool SetRts(bool on) override {
    int bits = TIOCM_RTS;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
  }

  int GetCts() override {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return -1;
    return (lines & TIOCM_CTS) != 0 ? 1 : 0;
  }

 private:
  int fd_;
};

bool ConfigureRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // Reads never block in the driver; waiting is done with poll and the caller's time-out.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

}  // namespace

std::unique_ptr<SerialPort> OpenTtySerialPort(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd) || !ConfigureRaw(fd)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<SerialPort> port(new TtySerialPort(fd));
  if (!port) close(fd);
  return port;
}

}  // namespace platform
