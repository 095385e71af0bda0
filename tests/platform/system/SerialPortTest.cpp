#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/SerialPort.h"
#include "support/ScratchDirectory.h"

using platform::SerialPort;

namespace {

struct SocketPair {
  std::unique_ptr<SerialPort> host;
  std::unique_ptr<SerialPort> board;
  SocketPair() { EXPECT_TRUE(platform::CreateSocketSerialPair(host, board)); }
};

std::unique_ptr<SerialPort> ProvideForTest(const char* name, void* context) {
  *static_cast<std::string*>(context) = name;
  std::unique_ptr<SerialPort> a;
  std::unique_ptr<SerialPort> b;
  platform::CreateSocketSerialPair(a, b);
  return a;
}

}  // namespace

TEST(SocketSerialPort, BytesCrossBothWays) {
  SocketPair pair;
  const uint8_t frame[] = {0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB};
  ASSERT_TRUE(pair.host->Write(frame, sizeof frame));
  uint8_t got[16] = {};
  ASSERT_EQ(pair.board->Read(got, sizeof got, 100), 6);
  EXPECT_EQ(0, std::memcmp(got, frame, sizeof frame));

  ASSERT_TRUE(pair.board->Write(frame, 2));
  EXPECT_EQ(pair.host->Read(got, 1, 100), 1);
  EXPECT_EQ(pair.host->Read(got + 1, 8, 0), 1);
  EXPECT_EQ(got[1], 0xFF);
}

TEST(SocketSerialPort, ReadTimesOutWithNothing) {
  SocketPair pair;
  uint8_t got[4];
  EXPECT_EQ(pair.host->Read(got, sizeof got, 0), 0);
  EXPECT_EQ(pair.host->Read(got, sizeof got, 20), 0);
}

TEST(SocketSerialPort, RtsOfOneEndIsCtsOfTheOther) {
  SocketPair pair;
  EXPECT_EQ(pair.host->GetCts(), 1);
  ASSERT_TRUE(pair.board->SetRts(false));
  EXPECT_EQ(pair.host->GetCts(), 0);
  EXPECT_EQ(pair.board->GetCts(), 1);
  ASSERT_TRUE(pair.host->SetRts(false));
  EXPECT_EQ(pair.board->GetCts(), 0);
  ASSERT_TRUE(pair.board->SetRts(true));
  EXPECT_EQ(pair.host->GetCts(), 1);
}

TEST(SocketSerialPort, LineChangeBeforeDataIsSeenWithTheData) {
  SocketPair pair;
  const uint8_t byte = 0x42;
  pair.board->SetRts(false);
  pair.board->Write(&byte, 1);
  uint8_t got = 0;
  ASSERT_EQ(pair.host->Read(&got, 1, 100), 1);
  EXPECT_EQ(pair.host->GetCts(), 0);
}

TEST(SocketSerialPort, ClosedPeerBreaksTheLine) {
  SocketPair pair;
  pair.board.reset();
  uint8_t got[4];
  EXPECT_EQ(pair.host->Read(got, sizeof got, 20), -1);
  const uint8_t byte = 1;
  EXPECT_FALSE(pair.host->Write(&byte, 1));
}

// The pair has no wire: a reply is waited for until the far end says it has handled every byte
// written to it, whatever the limit given (0 here: a wire would not wait at all). What it wrote
// before saying so is the answer; nothing is silence; a far end that has gone breaks the line.
TEST(SocketSerialPort, AReplyIsWhatTheFarEndWroteBeforeItMarkedTheBytesHandled) {
  const uint8_t frame[] = {0xE0, 0x01, 0x02, 0x11, 0x14};
  const uint8_t answer[] = {0xE0, 0x00, 0x03, 0x01, 0x01, 0x05};
  uint8_t got[16] = {};
  {
    SCOPED_TRACE("an answer");
    SocketPair pair;
    ASSERT_TRUE(pair.host->Write(frame, sizeof frame));
    ASSERT_EQ(pair.board->Read(got, sizeof got, 100), 5);
    ASSERT_TRUE(pair.board->Write(answer, sizeof answer));
    pair.board->MarkHandled();
    EXPECT_EQ(pair.host->ReadReply(got, sizeof got, 0), 6);
    EXPECT_EQ(0, std::memcmp(got, answer, sizeof answer));
  }
  {
    SCOPED_TRACE("silence");
    SocketPair pair;
    ASSERT_TRUE(pair.host->Write(frame, sizeof frame));
    ASSERT_EQ(pair.board->Read(got, sizeof got, 100), 5);
    pair.board->MarkHandled();
    EXPECT_TRUE(pair.host->WaitHandled());
    EXPECT_EQ(pair.host->ReadReply(got, sizeof got, 0), 0);
  }
  {
    SCOPED_TRACE("a far end that has gone");
    SocketPair pair;
    ASSERT_TRUE(pair.host->Write(frame, sizeof frame));
    pair.board.reset();
    EXPECT_FALSE(pair.host->WaitHandled());
    EXPECT_EQ(pair.host->ReadReply(got, sizeof got, 0), -1);
  }
}

// A mark that covers only the bytes read before the host wrote more does not end the wait: the
// host waits, with no clock, for the far end's thread to take the rest and answer it.
TEST(SocketSerialPort, AReplyWaitsForTheMarkOfEveryByteWritten) {
  SocketPair pair;
  const uint8_t first[] = {0xE0, 0x01, 0x02, 0x11, 0x14};
  const uint8_t again[] = {0xE0, 0x01, 0x02, 0x2F, 0x32};
  uint8_t got[16] = {};
  ASSERT_TRUE(pair.host->Write(first, sizeof first));
  ASSERT_EQ(pair.board->Read(got, sizeof got, 100), 5);
  pair.board->MarkHandled();  // silent to the first frame
  ASSERT_TRUE(pair.host->Write(again, sizeof again));
  const uint8_t answer[] = {0xE0, 0x00, 0x02, 0x01, 0x03};
  std::thread farEnd([&pair, &answer] {
    uint8_t taken[16];
    // The host's second frame is already on the line: this read takes it at once.
    if (pair.board->Read(taken, sizeof taken, 60000) == 5) pair.board->Write(answer, sizeof answer);
    pair.board->MarkHandled();
  });
  const int count = pair.host->ReadReply(got, sizeof got, 0);
  farEnd.join();
  EXPECT_EQ(count, 5);
  EXPECT_EQ(0, std::memcmp(got, answer, sizeof answer));
}

TEST(TtySerialPort, PtyCarriesBytesButHasNoModemLines) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::unique_ptr<SerialPort> port = platform::OpenTtySerialPort(ptsname(master));
  ASSERT_NE(port, nullptr);
  const uint8_t out[] = {0xE0, 0x01, 0x02};
  ASSERT_TRUE(port->Write(out, sizeof out));
  uint8_t got[8] = {};
  ssize_t n = read(master, got, sizeof got);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(write(master, out, 2), 2);
  EXPECT_EQ(port->Read(got, sizeof got, 200), 2);
  // A pty has no modem lines: the sense line reads as unknown.
  EXPECT_EQ(port->GetCts(), -1);
  port.reset();
  close(master);
}

namespace {

// The game's tty on a pty whose far end is a board's, with the sense line's FIFO between them.
struct PtyLine {
  ScratchDirectory scratch;
  std::string tty;
  std::unique_ptr<SerialPort> board;
  std::unique_ptr<SerialPort> game;
  PtyLine() {
    board = platform::OpenPtyBoardEnd(scratch.File("sense"), &tty);
    EXPECT_NE(board, nullptr);
    if (board) game = platform::OpenTtySerialPort(tty, scratch.File("sense"));
    EXPECT_NE(game, nullptr);
  }
};

}  // namespace

// A tty with nothing waiting must wait for its bytes: an empty line is not a broken one.
TEST(TtySerialPort, ReadWaitsForBytesAndTellsAnIdleLineFromAHungUpOne) {
  PtyLine line;
  ASSERT_NE(line.game, nullptr);
  uint8_t got[8] = {};
  EXPECT_EQ(line.game->Read(got, sizeof got, 0), 0);
  EXPECT_EQ(line.game->Read(got, sizeof got, 20), 0);

  // A reply that comes while the reader waits is read; the wait is a safety net only.
  const uint8_t reply[] = {0xE0, 0x00, 0x03, 0x01, 0x01, 0x05};
  std::thread late([&line, &reply] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    line.board->Write(reply, sizeof reply);
  });
  int read = line.game->Read(got, sizeof got, 60000);
  late.join();
  ASSERT_GT(read, 0);
  while (read < static_cast<int>(sizeof reply)) {
    const int more = line.game->Read(got + read, sizeof got - read, 60000);
    ASSERT_GT(more, 0);
    read += more;
  }
  EXPECT_EQ(0, std::memcmp(got, reply, sizeof reply));

  // And what the game sends reaches the board.
  const uint8_t frame[] = {0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB};
  ASSERT_TRUE(line.game->Write(frame, sizeof frame));
  uint8_t atBoard[8] = {};
  EXPECT_EQ(line.board->Read(atBoard, sizeof atBoard, 60000), 6);
  EXPECT_EQ(0, std::memcmp(atBoard, frame, sizeof frame));

  // The board gone, the line hangs up: that is a broken line.
  line.board.reset();
  EXPECT_EQ(line.game->Read(got, sizeof got, 20), -1);
}

TEST(TtySerialPort, APtyReadsTheBoardsRtsFromTheSenseFifoAsCts) {
  PtyLine line;
  ASSERT_NE(line.game, nullptr);
  EXPECT_EQ(line.game->GetCts(), -1) << "no level written yet";
  ASSERT_TRUE(line.board->SetRts(false));
  EXPECT_EQ(line.game->GetCts(), 0);
  EXPECT_EQ(line.game->GetCts(), 0) << "a level holds until the next one";
  ASSERT_TRUE(line.board->SetRts(true));
  EXPECT_EQ(line.game->GetCts(), 1);
  // A change made before a reply is seen by the reader of that reply.
  const uint8_t byte = 0x42;
  ASSERT_TRUE(line.board->SetRts(false));
  ASSERT_TRUE(line.board->Write(&byte, 1));
  uint8_t got = 0;
  ASSERT_EQ(line.game->Read(&got, 1, 60000), 1);
  EXPECT_EQ(line.game->GetCts(), 0);
  // The board's end has no CTS of its own: the game's RTS does not cross a pty.
  EXPECT_EQ(line.board->GetCts(), -1);
}

// A board writes a byte into the FIFO at each change of its line: the byte 0 for off, any other
// byte for on (the character '0' is not the byte 0). Between two looks of the game the line may
// change more than once; the game must see the level the line has now, the last one written.
TEST(TtySerialPort, TheSenseFifoReadsAsTheLastLevelWrittenToIt) {
  struct Case {
    const char* what;
    std::vector<uint8_t> written;
    int level;
  };
  const Case cases[] = {
      {"off", {0x00}, 0},
      {"on", {0x01}, 1},
      {"the character '0' is on", {'0'}, 1},
      {"on then off", {0x01, 0x00}, 0},
      {"off, on, off, on", {0x00, 0x01, 0x00, 0x01}, 1},
      {"three times off after on", {0x01, 0x00, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyLine line;
    ASSERT_NE(line.game, nullptr);
    const int fifo = open(line.scratch.File("sense").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    close(fifo);
    EXPECT_EQ(line.game->GetCts(), c.level);
    EXPECT_EQ(line.game->GetCts(), c.level) << "a level holds until the next one";
  }
}

TEST(TtySerialPort, TheBoardEndMakesItsFifoAndRemovesItAgain) {
  ScratchDirectory scratch;
  const std::string sense = scratch.File("sense");
  std::string tty;
  {
    std::unique_ptr<SerialPort> board = platform::OpenPtyBoardEnd(sense, &tty);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(tty.rfind("/dev/pts/", 0), 0u) << tty;
    EXPECT_TRUE(std::filesystem::is_fifo(sense));
    // Another board cannot take a FIFO that is in use.
    std::string other;
    EXPECT_EQ(platform::OpenPtyBoardEnd(sense, &other), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(sense));
}

// An operator who names a device that cannot serve is told which and why.
TEST(TtySerialPort, RefusalsNameTheDeviceAndTheReason) {
  ScratchDirectory scratch;
  std::string tty;
  std::unique_ptr<SerialPort> board = platform::OpenPtyBoardEnd(scratch.File("sense"), &tty);
  ASSERT_NE(board, nullptr);
  const std::string plainFile = scratch.File("plain");
  std::ofstream(plainFile) << "not a line\n";
  struct Case {
    std::string device;
    std::string sense;
    std::string message;
  };
  const Case cases[] = {
      {"/nonexistent/ttyS99", "", "serial port: cannot open /nonexistent/ttyS99: No such file or directory\n"},
      {"/dev/null", "", "serial port: cannot open /dev/null: not a tty\n"},
      {plainFile, "", "serial port: cannot open " + plainFile + ": not a tty\n"},
      {tty, scratch.File("none"),
       "serial port: cannot open the sense line " + scratch.File("none") + ": No such file or directory\n"},
      {tty, plainFile, "serial port: cannot open the sense line " + plainFile + ": not a FIFO\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + c.sense);
    platform::DebugCapture capture;
    EXPECT_EQ(platform::OpenTtySerialPort(c.device, c.sense), nullptr);
    EXPECT_TRUE(capture.Contains(c.message)) << (capture.Texts().empty() ? "" : capture.Texts()[0]);
  }
}

TEST(OpenSerialPort, UsesTheConfiguredTtyElseTheProvider) {
  platform::Settings().jvsDevice.clear();
  platform::SetSerialPortProvider(nullptr, nullptr);
  EXPECT_EQ(platform::OpenSerialPort("COM2"), nullptr);

  std::string asked;
  platform::SetSerialPortProvider(ProvideForTest, &asked);
  EXPECT_NE(platform::OpenSerialPort("COM2"), nullptr);
  EXPECT_EQ(asked, "COM2");

  platform::Settings().jvsDevice = "/nonexistent/ttyS99";
  asked.clear();
  EXPECT_EQ(platform::OpenSerialPort("COM2"), nullptr);
  EXPECT_TRUE(asked.empty());
  platform::Settings().jvsDevice.clear();
  platform::SetSerialPortProvider(nullptr, nullptr);
}
