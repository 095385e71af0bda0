#pragma once
// A serial line as the JVS link uses it: raw bytes both ways, the RTS output and the CTS input.
// Two backends stand behind this interface: a real tty (termios, RTS and CTS through ioctl) and
// a socketpair whose side channel carries the modem lines, which a pty cannot (the simulated I/O
// board sits on the other end). A board can also stand at the far end of a pty, whose missing
// modem lines then travel through a FIFO.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Reads up to capacity bytes of what has arrived. When nothing is waiting it waits up to
  // timeoutMs for the first byte. Returns the count, 0 when nothing came, -1 when the line broke.
  virtual int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) = 0;
  // Sends every byte; false when the line refuses them.
  virtual bool Write(const uint8_t* data, int length) = 0;
  virtual bool SetRts(bool on) = 0;
  // The CTS input: 1 on, 0 off, -1 when the line cannot report it.
  virtual int GetCts() = 0;
  // What the CTS input is read from, for an operator who must find out why it never changed.
  virtual std::string DescribeCts() const { return "CTS"; }
  // What the CTS input last read, when its source can say more than on or off (the byte a
  // FIFO gave); empty otherwise.
  virtual std::string DescribeCtsReading() const { return std::string(); }

  // Reads the far end's answer to what this end wrote. On a wire (a tty) nothing says when the
  // far end is done, so an answer that has not begun within limitMs counts as silence. A line
  // without a wire (the socket pair to the simulated board of this program) has no limit: the
  // far end says when it has handled every byte written to it, so its answer is never late,
  // however long its thread waits for the processor. The count read, 0 for silence, -1 when
  // the line broke.
  virtual int ReadReply(uint8_t* buffer, int capacity, uint32_t limitMs) {
    return Read(buffer, capacity, limitMs);
  }
  // Waits until the far end has handled every byte written to it (and sent its answers and line
  // changes): at once on a wire, whose far end cannot say. False when the line broke.
  virtual bool WaitHandled() { return true; }
  // The far end's side of a line without a wire: every byte read so far is handled, its answers
  // and line changes written. Nothing on a wire.
  virtual void MarkHandled() {}
};

// Opens the serial device behind a port name of the game ("COM2"): the tty named by the launcher
// settings when there is one, otherwise the port that the installed provider (the simulated I/O
// board) hands out. Null when neither gives a port.
std::unique_ptr<SerialPort> OpenSerialPort(const char* portName);

using SerialPortProvider = std::unique_ptr<SerialPort> (*)(const char* portName, void* context);
// Installs the provider used when no tty is configured; null removes it.
void SetSerialPortProvider(SerialPortProvider provider, void* context);

// How long a reply through a pty may take to begin: its far end is a program of this machine,
// not a board on a wire (see OpenTtySerialPort).
constexpr uint32_t kPtyReplyLimitMs = 2000;

// A tty at 115200 baud, 8 data bits, no parity, 1 stop bit, raw, no flow control. A tty with
// modem lines is a wire to a board: its replies keep the caller's limit. One without them (a
// pty) has a program at its far end: its replies are given kPtyReplyLimitMs at least. A tty with
// modem lines reads its own CTS. One without them (a pty) reads its CTS from the FIFO at
// sensePath when one is given (see OpenPtyBoardEnd), else as -1. Null on failure, which stderr
// explains, naming the device (or the FIFO) and the reason.
std::unique_ptr<SerialPort> OpenTtySerialPort(const std::string& path,
                                              const std::string& sensePath = std::string());

// The far end of a pseudo-terminal, for a stand-in I/O board that the game reaches as a tty:
// *ttyPath receives the tty the game opens. A pty has no modem lines, so this end's RTS goes to
// a FIFO made at sensePath (removed again with the end), which the game's end reads as its CTS
// when given the same path; this end's CTS reads -1. The pty stays up while the game opens and
// closes its end. Null when the pty or the FIFO cannot be made (the FIFO must not exist yet).
std::unique_ptr<SerialPort> OpenPtyBoardEnd(const std::string& sensePath, std::string* ttyPath);

// Two connected ends, wired like a null-modem cable: what one end writes the other reads, and one
// end's RTS is the other end's CTS. Both lines start on. The pair has no wire: an end waiting
// for a reply waits until the other end marks what it read as handled (see ReadReply). False
// when the sockets cannot be made.
bool CreateSocketSerialPair(std::unique_ptr<SerialPort>& first, std::unique_ptr<SerialPort>& second);

}  // namespace platform
