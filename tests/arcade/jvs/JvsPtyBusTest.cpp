// The JVS bus on a tty, as on a cabinet: the game's tty serial port (the launcher's jvs_device)
// on a pseudo-terminal whose other end a board serves, its sense line carried by a FIFO.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/jvs/JvsConfigDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"
#include "arcade/jvs/JvsTestSupport.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "support/ScratchDirectory.h"

namespace {

// A board serving the far end of a pty that the launcher's settings name as the JVS device.
class PtyBus {
 public:
  explicit PtyBus(std::unique_ptr<SimJvsBoard> board) : board_(std::move(board)) {
    JvsLink::SetTiming(5, 1, kTestReplyTimeoutMs);
    const std::string sense = scratch_.File("sense");
    std::string tty;
    started_ = board_->Start(platform::OpenPtyBoardEnd(sense, &tty));
    platform::Settings().jvsDevice = tty;
    platform::Settings().jvsSense = sense;
  }
  ~PtyBus() {
    JvsLink::Close();
    board_->Stop();
    platform::Settings().jvsDevice.clear();
    platform::Settings().jvsSense.clear();
    JvsLink::SetTiming(1000, 1000);
  }
  bool Started() const { return started_; }
  SimJvsBoard& Board() { return *board_; }

 private:
  ScratchDirectory scratch_;
  std::unique_ptr<SimJvsBoard> board_;
  bool started_ = false;
};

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
// does not tell an operator why, so the link names the line it read and what it saw: a board on a
// pty with no node to address keeps the FIFO's level on, and a pty given no FIFO has no level at
// all.
TEST(JvsPtyBus, AResetThatNeverSeesTheSenseLineOffNamesTheLineItRead) {
  for (const bool withFifo : {true, false}) {
    SCOPED_TRACE(withFifo ? "FIFO" : "no FIFO");
    std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
    PtyBus bus(std::move(board));
    ASSERT_TRUE(bus.Started());
    const std::string tty = platform::Settings().jvsDevice;
    const std::string fifo = platform::Settings().jvsSense;
    if (!withFifo) platform::Settings().jvsSense.clear();
    platform::DebugCapture capture;
    ASSERT_EQ(JvsLink::Open("COM2", nullptr), 1);
    EXPECT_EQ(WaitLinkSettled(), kJvsLinkCommFailure);
    const std::string expected =
        withFifo ? "JVS: bus reset: the sense line FIFO " + fifo + " (--jvs-sense) stayed on through 10 resets"
                 : "JVS: bus reset: the sense line of " + tty +
                       " (no modem lines and no --jvs-sense FIFO) never reported a level through 10 resets";
    EXPECT_TRUE(capture.Contains(expected)) << expected;
  }
}
