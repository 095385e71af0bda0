// The JVS bus on a tty, as on a cabinet: the game's tty serial port (the launcher's jvs_device)
// on a pseudo-terminal whose other end a board serves, its sense line carried by a FIFO.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "arcade/jvs/JvsConfigDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"
#include "arcade/jvs/JvsTestSupport.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "support/ScratchDirectory.h"

namespace {

// Two one-player boards, as a cabinet that plays alone has, and a configuration node that
// reports the 4:3 display.
std::unique_ptr<SimJvsBoard> TwoPlayerBoards() {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  board->SetConfigurationByte(0x00);
  for (const char* name : {"PTY BOARD A;Ver1.00;1P 13SW 1COIN", "PTY BOARD B;Ver1.00;1P 13SW 1COIN"}) {
    SimJvsNode node = SimJvsNode::PlayerBoard();
    node.identification = name;
    board->AddNode(node);
  }
  return board;
}

// Polls until the inputs the board has now have been exchanged and latched.
Result TwoFrames() {
  PollFrame();
  return PollFrame();
}

}  // namespace

// Address assignment (the sense line, through the FIFO, rising only after the second board's:
// two nodes, not one and not a failed third address), identification,
// features and the configuration node, then switches and a coin from the board to the game and
// the coin's decrement back, all through the tty.
TEST(JvsPtyBus, TheManagerRunsTheBusOnATtyThroughToSwitchesAndCoins) {
  PtyBus bus(TwoPlayerBoards());
  ASSERT_TRUE(bus.Started());
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk) << "link status " << JvsLink::GetStatus();
  ASSERT_EQ(JvsLink::GetNodeCount(), 2);

  // The boards took addresses in the order they answered: the first added holds address 1.
  EXPECT_STREQ(JvsLink::GetNodeInfo(1)->identification, "PTY BOARD A;Ver1.00;1P 13SW 1COIN");
  EXPECT_STREQ(JvsLink::GetNodeInfo(2)->identification, "PTY BOARD B;Ver1.00;1P 13SW 1COIN");
  const JvsFeature switches = JvsLink::GetNodeInfo(1)->features[kJvsFeatureSwitchInput];
  EXPECT_EQ(switches.parameter1, 1);   // players
  EXPECT_EQ(switches.parameter2, 13);  // switches per player
  EXPECT_EQ(JvsLink::GetNodeInfo(1)->features[kJvsFeatureCoinInput].parameter1, 1);  // slots
  ASSERT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 2);
  EXPECT_EQ(JvsManager::GetConfigurationByte() & JvsConfigDevice::kWideDisplay, 0);

  // Devices are made from node 31 down: device 0 is the board at address 2.
  JvsSwitchCoinDevice* first = JvsManager::GetSwitchCoinDevice(1);
  ASSERT_EQ(first->GetNode(), 1);
  bus.Board().SetPlayerSwitches(0, 0, 0x80400000u);  // start, and the second byte's bit 6
  bus.Board().SetSystemSwitches(0, 0x80);             // test
  EXPECT_EQ(TwoFrames(), kOk);
  EXPECT_EQ(first->GetSwitchBytes()[0], 0x80);
  EXPECT_EQ(first->GetSwitchBytes()[1], 0x80);
  EXPECT_EQ(first->GetSwitchBytes()[2], 0x40);
  EXPECT_EQ(JvsManager::IsTestPressed(), 1);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetSwitchBytes()[1], 0x00);

  bus.Board().InsertCoins(0, 0, 1);
  EXPECT_EQ(TwoFrames(), kOk);
  EXPECT_EQ(first->GetCoinWord(), 0x0001);
  ASSERT_EQ(first->RequestCoinDecrement(1), 1);
  EXPECT_EQ(TwoFrames(), kOk);
  EXPECT_EQ(first->GetCoinDecrementRequest(), 0);
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 0);
  EXPECT_EQ(first->GetCoinWord(), 0x0000);
}

// A bus whose sense line never goes off ends its start-up with a connect error. The status alone
// does not tell an operator why, so the link names the line it read and what it saw: the FIFO's
// last byte, of which only 0x00 reads as off (a program that writes the characters '1' then '0'
// means off but reads as on), or no level at all from a pty given no FIFO.
TEST(JvsPtyBus, AResetThatNeverSeesTheSenseLineOffNamesTheLineItRead) {
  enum class Sense { kBoardLevel, kCharacters, kNoFifo };
  const struct {
    const char* name;
    Sense sense;
    const char* seen;
  } cases[] = {
      {"the board's own level", Sense::kBoardLevel,
       "stayed on through 10 resets (the last byte read was 0x01; only the byte 0x00 reads as off)"},
      {"the characters '1' then '0'", Sense::kCharacters,
       "stayed on through 10 resets (the last byte read was 0x30, '0'; only the byte 0x00 reads "
       "as off)"},
      {"no FIFO", Sense::kNoFifo, "never reported a level through 10 resets; a board pulls it off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No node ever asks for an address, so the resets' pauses need not wait for one.
    PtyBus bus(std::unique_ptr<SimJvsBoard>(new SimJvsBoard()), 5);
    ASSERT_TRUE(bus.Started());
    const std::string tty = platform::Settings().jvsDevice;
    const std::string fifo = platform::Settings().jvsSense;
    if (c.sense == Sense::kNoFifo) platform::Settings().jvsSense.clear();
    if (c.sense == Sense::kCharacters) {
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(write(writer, "10", 2), 2);
      close(writer);
    }
    platform::DebugCapture capture;
    ASSERT_EQ(JvsLink::Open("COM2", nullptr), 1);
    EXPECT_EQ(WaitLinkSettled(), kJvsLinkCommFailure);
    const std::string line = c.sense == Sense::kNoFifo
                                 ? "the sense line of " + tty + " (no modem lines and no --jvs-sense FIFO)"
                                 : "the sense line FIFO " + fifo + " (--jvs-sense)";
    const std::string expected = "JVS: bus reset: " + line + " " + c.seen;
    EXPECT_TRUE(capture.Contains(expected)) << expected;
  }
}
