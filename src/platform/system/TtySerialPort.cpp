// The serial backend for a real tty: raw 115200 8N1 without flow control; RTS is driven and CTS
// read through the modem-line ioctls. A pty has no modem lines: its CTS can come from a FIFO of
// line levels written by whatever stands at the pty's other end (see OpenPtyBoardEnd).
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/system/DebugOutput.h"
#include "platform/system/FdWait.h"
#include "platform/system/SerialPort.h"

namespace platform {

namespace {

// A byte as an operator reads it: "0x30, '0'" for a printable character, "0x07" otherwise.
std::string DescribeByte(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
  if (byte >= 0x20 && byte < 0x7F) text += std::string(", '") + static_cast<char>(byte) + "'";
  return text;
}

class TtySerialPort final : public SerialPort {
 public:
  // senseFd: the FIFO that stands in for the CTS input of a tty without modem lines, or -1.
  TtySerialPort(int fd, int senseFd, bool modemLines, std::string cts)
      : fd_(fd), senseFd_(senseFd), modemLines_(modemLines), cts_(std::move(cts)) {}
  ~TtySerialPort() override {
    close(fd_);
    if (senseFd_ >= 0) close(senseFd_);
  }

  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) override {
    return ReadWithin(fd_, buffer, capacity, timeoutMs);
  }

  bool Write(const uint8_t* data, int length) override { return WriteAll(fd_, data, length, false); }

  // A wire keeps the protocol's limit. A pty has no wire and loses no byte: its far end is a
  // program of this machine, which a busy machine may leave without the processor for a second
  // or more; it is given the longer limit, which only a program that has stopped answering runs
  // out.
  int ReadReply(uint8_t* buffer, int capacity, uint32_t limitMs) override {
    const uint32_t limit = modemLines_ || limitMs >= kPtyReplyLimitMs ? limitMs : kPtyReplyLimitMs;
    return Read(buffer, capacity, limit);
  }

  bool SetRts(bool on) override {
    int bits = TIOCM_RTS;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
  }

  int GetCts() override {
    if (senseFd_ < 0) {
      int lines = 0;
      if (ioctl(fd_, TIOCMGET, &lines) != 0) return -1;
      return (lines & TIOCM_CTS) != 0 ? 1 : 0;
    }
    // The link's thread and the test pages may both ask; the last level read must win.
    std::lock_guard<std::mutex> hold(senseLock_);
    const int byte = TakeLastLineByte(senseFd_);
    if (byte >= 0) {
      lastByte_ = byte;
      sense_ = byte != 0 ? 1 : 0;
    }
    return sense_;
  }

  std::string DescribeCts() const override { return cts_; }

  // A program that writes the characters '0' and '1' reads as on with either: the operator is
  // told the byte itself and the one that reads as off.
  std::string DescribeCtsReading() const override {
    std::lock_guard<std::mutex> hold(senseLock_);
    if (senseFd_ < 0 || lastByte_ < 0) return std::string();
    return "the last byte read was " + DescribeByte(static_cast<uint8_t>(lastByte_)) +
           "; only the byte 0x00 reads as off";
  }

 private:
  int fd_;
  int senseFd_;
  bool modemLines_;  // a tty with modem lines is a wire; one without (a pty) is not
  std::string cts_;
  mutable std::mutex senseLock_;
  int sense_ = -1;     // unknown until the other end writes a level
  int lastByte_ = -1;  // the FIFO's last byte, -1 before the first
};

bool ConfigureRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // The descriptor is non-blocking and waiting is done with poll and the caller's time-out. With
  // VMIN 1 a read that finds nothing fails with EAGAIN, as a socket's does; with VMIN 0 the
  // terminal layer would return 0 bytes, which is also how a hung-up line reads, and a wait for a
  // reply could not tell an idle line from a dead one.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

bool HasModemLines(int fd) {
  int lines = 0;
  return ioctl(fd, TIOCMGET, &lines) == 0;
}

// Says on stderr what is wrong with the serial device, naming it.
void Report(const std::string& what) { OutputDebugString(("serial port: " + what + "\n").c_str()); }

// The FIFO of line levels, read without blocking; -1 when it cannot be opened or is no FIFO.
int OpenSenseFifo(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Report("cannot open the sense line " + path + ": " + std::strerror(errno));
    return -1;
  }
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    close(fd);
    Report("cannot open the sense line " + path + ": not a FIFO");
    return -1;
  }
  return fd;
}

// The sense line of a tty: its own CTS when it has modem lines, else the FIFO when one is given.
// False when a FIFO is given and cannot be had.
bool OpenSense(int fd, const std::string& path, const std::string& sensePath, int* senseFd) {
  *senseFd = -1;
  if (HasModemLines(fd)) return true;
  if (sensePath.empty()) {
    // Not refused: the port carries bytes; the bus will find no sense line and say so.
    Report(path + " has no modem lines (a pty?) and no sense line FIFO was given: its sense line "
           "reads as unknown");
    return true;
  }
  *senseFd = OpenSenseFifo(sensePath);
  return *senseFd >= 0;
}

// Where the sense line of the tty is read: the words an operator finds it by.
std::string DescribeSense(int fd, const std::string& path, const std::string& sensePath) {
  if (HasModemLines(fd)) return "CTS of " + path;
  if (sensePath.empty()) return "the sense line of " + path + " (no modem lines and no --jvs-sense FIFO)";
  return "the sense line FIFO " + sensePath + " (--jvs-sense)";
}

}  // namespace

std::unique_ptr<SerialPort> OpenTtySerialPort(const std::string& path, const std::string& sensePath) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Report("cannot open " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    Report("cannot open " + path + ": not a tty");
    return nullptr;
  }
  if (!ConfigureRaw(fd)) {
    Report("cannot set up " + path + ": " + std::strerror(errno));
    close(fd);
    return nullptr;
  }
  int senseFd = -1;
  if (!OpenSense(fd, path, sensePath, &senseFd)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<SerialPort> port(
      new TtySerialPort(fd, senseFd, HasModemLines(fd), DescribeSense(fd, path, sensePath)));
  if (!port) {
    close(fd);
    if (senseFd >= 0) close(senseFd);
  }
  return port;
}

}  // namespace platform
