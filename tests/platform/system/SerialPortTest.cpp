#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/system/LaunchSettings.h"
#include "platform/system/SerialPort.h"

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

TEST(TtySerialPort, RefusesMissingDevicesAndNonTtys) {
  EXPECT_EQ(platform::OpenTtySerialPort("/nonexistent/ttyS99"), nullptr);
  EXPECT_EQ(platform::OpenTtySerialPort("/dev/null"), nullptr);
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
