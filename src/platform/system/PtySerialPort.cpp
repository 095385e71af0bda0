// The board's end of a pseudo-terminal: the pty's master side carries the bytes, and a FIFO
// carries this end's RTS to the game's end as its CTS, because a pty has no modem lines. The
// slave side is held open here as well: with no slave open the master reads as hung up, which
// would end the board's service before the game has opened its end, or between two games.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/FdWait.h"
#include "platform/system/SerialPort.h"

namespace platform {

namespace {

class PtyBoardEnd final : public SerialPort {
 public:
  PtyBoardEnd(int master, int slave, int sense, std::string sensePath)
      : master_(master), slave_(slave), sense_(sense), sensePath_(std::move(sensePath)) {}
  ~PtyBoardEnd() override {
    close(master_);
    close(slave_);
    close(sense_);
    unlink(sensePath_.c_str());
  }

  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) override {
    return ReadWithin(master_, buffer, capacity, timeoutMs);
  }

  bool Write(const uint8_t* data, int length) override { return WriteAll(master_, data, length, false); }

  // Only changes travel, as on the socket pair: a reader that rarely looks is not flooded.
  bool SetRts(bool on) override {
    if (rtsSent_ && rts_ == on) return true;
    const uint8_t level = on ? 1 : 0;
    if (write(sense_, &level, 1) != 1) return false;
    rts_ = on;
    rtsSent_ = true;
    return true;
  }

  // The game's RTS does not reach this end.
  int GetCts() override { return -1; }

 private:
  int master_;
  int slave_;
  int sense_;
  std::string sensePath_;
  bool rts_ = false;
  bool rtsSent_ = false;
};

// The master of a new pty, non-blocking, and its slave's path; -1 on failure.
int OpenMaster(std::string* slavePath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return -1;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return -1;
  }
  *slavePath = name;
  return master;
}

// The slave, raw from the start, so nothing the board sends is echoed back before the game has
// set the line up; -1 on failure.
int OpenRawSlave(const std::string& path) {
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return -1;
  termios settings{};
  if (tcgetattr(slave, &settings) != 0) {
    close(slave);
    return -1;
  }
  cfmakeraw(&settings);
  if (tcsetattr(slave, TCSANOW, &settings) != 0) {
    close(slave);
    return -1;
  }
  return slave;
}

// A new FIFO at path, opened for reading and writing so that writes never meet a missing
// reader; -1 on failure (also when something already stands at path).
int MakeSenseFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) return -1;
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) unlink(path.c_str());
  return fd;
}

}  // namespace

std::unique_ptr<SerialPort> OpenPtyBoardEnd(const std::string& sensePath, std::string* ttyPath) {
  std::string slavePath;
  const int master = OpenMaster(&slavePath);
  if (master < 0) return nullptr;
  const int slave = OpenRawSlave(slavePath);
  const int sense = slave >= 0 ? MakeSenseFifo(sensePath) : -1;
  if (sense < 0) {
    if (slave >= 0) close(slave);
    close(master);
    return nullptr;
  }
  std::unique_ptr<SerialPort> end(new PtyBoardEnd(master, slave, sense, sensePath));
  if (!end) {
    close(sense);
    unlink(sensePath.c_str());
    close(slave);
    close(master);
    return nullptr;
  }
  *ttyPath = slavePath;
  return end;
}

}  // namespace platform
