// The status codes of commands that do not fit a node's queue and of devices that cannot be
// registered, reached through a device of the test's own on a node without features.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/jvs/JvsDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsTestSupport.h"

namespace {

// Queues one command of `length` bytes every poll, after emptying its node's queue.
class OversizedDevice final : public JvsDevice {
 public:
  explicit OversizedDevice(int length) : length_(length) {}
  void QueueCommands() override {
    ClearQueue();
    std::vector<uint8_t> command(static_cast<size_t>(length_), 0x20);
    queued = Queue(command.data(), length_);
  }
  bool queued = true;

 private:
  int length_;
};

}  // namespace

// A switch-and-coin board at address 1 and a node without features at address 2, where the
// test's device sits. Its 256-byte command does not fit (a queue holds less than 256 bytes): the
// poll reports 0x80020004 and no device below it queues (the board at 1 would otherwise set the
// status back to 0 from its coin condition).
TEST(JvsManagerStatus, ACommandThatDoesNotFitItsQueueIs0x80020004) {
  SimulatedBus bus([] {
    std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
    board->AddNode(SimJvsNode::SwitchCoinBoard());
    board->AddNode(SimJvsNode::Plain());
    return board;
  }());
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  ASSERT_EQ(JvsManager::GetNodeDevice(2), nullptr);
  auto* device = new OversizedDevice(256);
  ASSERT_EQ(device->Attach(2), 0);  // the manager's table owns it from here
  WaitLinkSettled();
  bus.Board().TakeHostFrames();
  EXPECT_EQ(JvsManager::Poll(), kJvsErrQueueFull);
  EXPECT_FALSE(device->queued);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkIdle);  // the exchange still ran
  for (const SimJvsBoard::HostFrame& frame : bus.Board().TakeHostFrames()) {
    EXPECT_NE(frame.node, 1) << "the board below the fault queued";
  }
  EXPECT_EQ(JvsManager::Poll(), kJvsErrQueueFull);
}

// A device is registered only at a free index from 0 to 31: the refusal behind 0x80000000.
TEST(JvsManagerStatus, AttachRefusesATakenOrInvalidIndex) {
  SimulatedBus bus([] {
    std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
    board->AddNode(SimJvsNode::SwitchCoinBoard());
    return board;
  }());
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  OversizedDevice taken(1);
  EXPECT_EQ(taken.Attach(1), 1);  // the board's index
  OversizedDevice outside(1);
  EXPECT_EQ(outside.Attach(32), 1);
  EXPECT_EQ(outside.Attach(-1), 1);
  EXPECT_EQ(JvsManager::RegisterDevice(1, &taken), false);
  EXPECT_NE(JvsManager::GetNodeDevice(1), &taken);
}
