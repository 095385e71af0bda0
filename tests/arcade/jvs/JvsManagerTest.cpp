/*
 * The manager's behaviour against a simulated cabinet. Initialize makes one device per node from
 * the node's features, and each Poll then queues commands that the link exchanges in the
 * background; the next poll reads those replies, so most inputs are checked after two PollFrame
 * calls. Tests read what went out by taking the host frames the board recorded, and read what came
 * back from switch bytes, coin words, status codes and card requests. Each test declares its
 * SimulatedBus before its ManagerSession, so the manager shuts down before the bus is torn down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsConfigDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"
#include "arcade/jvs/JvsTestSupport.h"

namespace {

// The configuration node reports 0x01, which sets the wide display bit. Nodes answer in the order
// they are added, so the first one added takes address 1.
std::unique_ptr<SimJvsBoard> Cabinet(std::vector<SimJvsNode> nodes) {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  board->SetConfigurationByte(0x01);
  for (const SimJvsNode& node : nodes) board->AddNode(node);
  return board;
}

// TakeHostFrames takes every recorded frame, so frames sent to other nodes are dropped here as
// well. A later call sees only frames sent after this one.
std::vector<std::vector<uint8_t>> CommandsTo(SimJvsBoard& board, uint8_t node) {
  std::vector<std::vector<uint8_t>> frames;
  for (const SimJvsBoard::HostFrame& frame : board.TakeHostFrames()) {
    if (frame.node == node) frames.push_back(frame.data);
  }
  return frames;
}

SimJvsNode BoardWith(int players, int switches) {
  SimJvsNode node = SimJvsNode::SwitchCoinBoard();
  node.players = players;
  node.switchesPerPlayer = switches;
  return node;
}

// Shared by every test through TestFrameTime, so a test that changes it must put back one sixtieth
// of a second before it ends.
float frameSeconds = 1.0f / 60.0f;
float TestFrameTime() { return frameSeconds; }

}  // namespace

TEST(JvsManager, InitializeCreatesTheDevicesAndReadsTheInputs) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard()}));
  bus.Board().SetPlayerSwitches(0, 0, 0x80000000u);  // 1P start
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  EXPECT_EQ(JvsLink::GetNodeCount(), 1);
  EXPECT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 1);
  EXPECT_EQ(JvsManager::GetCardReaderCount(), 0);
  ASSERT_NE(dynamic_cast<JvsConfigDevice*>(JvsManager::GetNodeDevice(0)), nullptr);
  EXPECT_EQ(JvsManager::GetNodeDevice(1), JvsManager::GetSwitchCoinDevice(0));
  // Inputs are valid when Initialize returns: the wide display bit and the start switch.
  EXPECT_EQ(JvsManager::GetConfigurationByte() & JvsConfigDevice::kWideDisplay, 1);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetSwitchBytes()[1], 0x80);
  EXPECT_EQ(JvsManager::GetNodeRecord(1), JvsLink::GetNodeInfo(1));
}

TEST(JvsManager, TestSwitchIsSeenAfterThePollThatLatchesIt) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  EXPECT_EQ(JvsManager::IsTestPressed(), 0);
  bus.Board().SetSystemSwitches(0, 0x80);
  PollFrame();  // the exchange after this poll reads the switch
  PollFrame();  // and this poll latches it
  EXPECT_EQ(JvsManager::IsTestSwitchOn(), 1);
  bus.Board().SetSystemSwitches(0, 0x00);
  PollFrame();
  PollFrame();
  EXPECT_EQ(JvsManager::IsTestPressed(), 0);
}

TEST(JvsManager, EachPollSendsOneFramePerNode) {
  struct Case {
    int players;
    int switches;
    uint8_t bytesAsked;
    int kept;
  };
  // 13 switches ask 2 bytes per player, 16 ask 3 (switches / 8 + 1).
  const Case cases[] = {{2, 13, 2, 5}, {2, 16, 3, 7}, {1, 8, 2, 3}};
  // Each case builds its own bus and session, and both are torn down at the end of the iteration.
  for (const Case& c : cases) {
    SimulatedBus bus(Cabinet({BoardWith(c.players, c.switches)}));
    // Only the last player's switches are set, so its first byte is the one the reply fills with
    // 0xFF.
    bus.Board().SetPlayerSwitches(0, c.players - 1, 0xFFFFFF00u);
    ManagerSession session;
    ASSERT_EQ(JvsManager::Initialize(), kOk);
    // Settling and then taking the frames discards what Initialize sent, so only the frame of this
    // one poll is counted.
    WaitLinkSettled();
    bus.Board().TakeHostFrames();
    PollFrame();
    WaitLinkSettled();
    std::vector<std::vector<uint8_t>> frames = CommandsTo(bus.Board(), 1);
    ASSERT_EQ(frames.size(), 1u);
    // The switch read carries the player and byte counts, then the coin read asks for one slot.
    EXPECT_EQ(frames[0], (std::vector<uint8_t>{0x20, static_cast<uint8_t>(c.players), c.bytesAsked, 0x21, 0x01}));
    const uint8_t* bytes = JvsManager::GetSwitchCoinDevice(0)->GetSwitchBytes();
    // kept is 1 + players * bytesAsked: the system byte comes first, then each player's bytes.
    // With two players of two bytes, the last player's first byte is index 3 and index 5 must stay
    // 0.
    EXPECT_EQ(bytes[c.kept - c.bytesAsked], 0xFF);
    EXPECT_EQ(bytes[c.kept], 0) << "nothing past the reply is written";
  }
}

TEST(JvsManager, CoinConditionBecomesTheStatusAndBlocksDecrements) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  JvsSwitchCoinDevice* coins = JvsManager::GetSwitchCoinDevice(0);

  bus.Board().InsertCoins(0, 0, 5);
  // The first poll's exchange reads the coins; the second poll latches them and returns the
  // status.
  PollFrame();
  EXPECT_EQ(PollFrame(), kOk);
  EXPECT_EQ(coins->GetCoinWord(), 0x0005);

  bus.Board().SetCoinCondition(0, 0, 1);
  PollFrame();
  EXPECT_EQ(PollFrame(), kJvsErrCoinJam);
  // The condition shows in the word's top bits above the count of 5: condition 1 gives 0x4000 | 5.
  EXPECT_EQ(coins->GetCoinWord(), 0x4005);
  // A decrement is refused while the slot reports a condition.
  EXPECT_EQ(coins->RequestCoinDecrement(1), 0);

  const struct {
    uint8_t condition;
    Result code;
  } cases[] = {{2, kJvsErrCoinCounter}, {3, kJvsErrCoinBusy}, {0, kOk}};
  // Each condition is read by the exchange after one poll and reported by the next. Condition 0
  // brings the status back to kOk.
  for (const auto& c : cases) {
    bus.Board().SetCoinCondition(0, 0, c.condition);
    PollFrame();
    EXPECT_EQ(PollFrame(), c.code);
  }
}

TEST(JvsManager, CoinDecrementLifeCycle) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  JvsSwitchCoinDevice* coins = JvsManager::GetSwitchCoinDevice(0);
  bus.Board().InsertCoins(0, 0, 5);
  PollFrame();
  PollFrame();
  WaitLinkSettled();
  bus.Board().TakeHostFrames();

  // The request stays positive until a poll sends it, then reads negative while the exchange is in
  // flight.
  ASSERT_EQ(coins->RequestCoinDecrement(3), 1);
  EXPECT_EQ(coins->GetCoinDecrementRequest(), 3);
  PollFrame();
  EXPECT_EQ(coins->GetCoinDecrementRequest(), -3);
  EXPECT_EQ(coins->RequestCoinDecrement(1), 0);  // still on its way
  WaitLinkSettled();
  std::vector<std::vector<uint8_t>> frames = CommandsTo(bus.Board(), 1);
  ASSERT_EQ(frames.size(), 1u);
  // The decrement of 0x0003 on slot 1 sits between the switch read and the coin read, in the same
  // frame. The board's 5 coins become 2.
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{0x20, 0x02, 0x02, 0x30, 0x01, 0x00, 0x03, 0x21, 0x01}));
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 2);
  // The completion is taken in only by the poll that reads the exchange's reply.
  EXPECT_EQ(coins->GetCoinDecrementRequest(), -3);  // until the next poll
  PollFrame();
  EXPECT_EQ(coins->GetCoinDecrementRequest(), 0);
  EXPECT_EQ(coins->GetCoinWord(), 2);

  // An increment goes the same way. The board's 2 coins become 6 after the two polls.
  ASSERT_EQ(coins->RequestCoinIncrement(4), 1);
  PollFrame();
  PollFrame();
  EXPECT_EQ(coins->GetCoinIncrementRequest(), 0);
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 6);
}

// Two boards and a card reader: the reader is node 3, the second board node 2 and the first
// board node 1, polled in that order. A jam on the second board ends the poll before the first
// board queues, and the decrement the first board sent in the poll before must not go again.
// The reader above the jammed board does not keep the jam's code once it clears.
TEST(JvsManager, AFaultEndsThePollWithoutResendingTheDevicesBelowIt) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard(), SimJvsNode::SwitchCoinBoard(),
                            SimJvsNode::CardReader()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  ASSERT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 2);
  // Devices are created from the highest node down, so index 1 is the board at address 1.
  JvsSwitchCoinDevice* first = JvsManager::GetSwitchCoinDevice(1);
  ASSERT_EQ(first->GetNode(), 1);
  bus.Board().InsertCoins(0, 0, 10);
  PollFrame();
  PollFrame();
  ASSERT_EQ(first->GetCoinWord(), 10);

  WaitLinkSettled();
  // Board index 1 is the second board, node 2.
  bus.Board().SetCoinCondition(1, 0, 1);  // read by the exchange that also takes the coins
  ASSERT_EQ(first->RequestCoinDecrement(3), 1);
  // This poll reports kOk from the previous exchange's replies. The exchange it starts sends the
  // decrement and reads the jam.
  EXPECT_EQ(PollFrame(), kOk);
  WaitLinkSettled();
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 7);
  bus.Board().TakeHostFrames();
  // Both jammed polls stop at node 2, so node 2 gets one frame each and node 1 none. The board's
  // count staying at 7 shows the decrement was not sent twice.
  EXPECT_EQ(PollFrame(), kJvsErrCoinJam);
  EXPECT_EQ(PollFrame(), kJvsErrCoinJam);
  WaitLinkSettled();
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 7);
  const std::vector<SimJvsBoard::HostFrame> frames = bus.Board().TakeHostFrames();
  int toFirst = 0;
  int toSecond = 0;
  for (const SimJvsBoard::HostFrame& frame : frames) {
    toFirst += frame.node == 1 ? 1 : 0;
    toSecond += frame.node == 2 ? 1 : 0;
  }
  EXPECT_EQ(toFirst, 0);
  EXPECT_EQ(toSecond, 2);

  // Once the jam clears the first board is polled again and its decrement reported done.
  bus.Board().SetCoinCondition(1, 0, 0);
  // This poll's exchange reads the cleared condition, the next poll reports kOk, and the one after
  // latches node 1's reply.
  PollFrame();
  EXPECT_EQ(PollFrame(), kOk);
  PollFrame();
  EXPECT_EQ(first->GetCoinDecrementRequest(), 0);
  EXPECT_EQ(first->GetCoinWord(), 7);
  EXPECT_EQ(bus.Board().GetCoinCount(0, 0), 7);
}

TEST(JvsManager, DevicesFollowTheNodeFeatures) {
  SimJvsNode both = SimJvsNode::SwitchCoinBoard();
  // A node with general-purpose input besides switches and coins still gets one switch-coin
  // device. The plain node 3 gets no device.
  both.generalInput = true;  // switches, coins, general-purpose input and output
  SimulatedBus bus(Cabinet({both, SimJvsNode::CardReader(), SimJvsNode::Plain()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  EXPECT_EQ(JvsLink::GetNodeCount(), 3);
  EXPECT_NE(dynamic_cast<JvsSwitchCoinDevice*>(JvsManager::GetNodeDevice(1)), nullptr);
  EXPECT_NE(dynamic_cast<JvsCardReaderDevice*>(JvsManager::GetNodeDevice(2)), nullptr);
  EXPECT_EQ(JvsManager::GetNodeDevice(3), nullptr);
  EXPECT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 1);
  EXPECT_EQ(JvsManager::GetCardReaderCount(), 1);
  // Node 0 has no features and still gets the configuration device.
  EXPECT_NE(dynamic_cast<JvsConfigDevice*>(JvsManager::GetNodeDevice(0)), nullptr);
}

TEST(JvsManager, TwoBoardsKeepTheirOwnSwitches) {
  SimulatedBus bus(Cabinet({BoardWith(1, 13), BoardWith(1, 13)}));
  // Each board's player switches land in byte 1 of its own device. The second board, node 2, is
  // device 0.
  bus.Board().SetPlayerSwitches(0, 0, 0x20000000u);
  bus.Board().SetPlayerSwitches(1, 0, 0x10000000u);
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  ASSERT_EQ(JvsManager::GetSwitchCoinDeviceCount(), 2);
  // Devices are created from the highest node down; the first board took address 1.
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetNode(), 2);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(0)->GetSwitchBytes()[1], 0x10);
  EXPECT_EQ(JvsManager::GetSwitchCoinDevice(1)->GetSwitchBytes()[1], 0x20);
}

TEST(JvsManager, BusFaultsBecomeStatusCodes) {
  {
    SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard()}));
    ManagerSession session;
    ASSERT_EQ(JvsManager::Initialize(), kOk);
    // The forced report value on the node is reported as kJvsErrReport.
    bus.Board().SetReportOverride(0x01, 2);
    PollFrame();
    EXPECT_EQ(PollFrame(), kJvsErrReport);
    bus.Board().SetReportOverride(0x01, 0);
    // With the board silent, the communication error is reported on every later poll, not only
    // once.
    bus.Board().SetSilent(-1);
    PollFrame();
    EXPECT_EQ(PollFrame(), kJvsErrCommunication);
    EXPECT_EQ(PollFrame(), kJvsErrCommunication);  // link failures stay
  }
  {
    // Thirty-two featureless nodes are refused with kJvsErrTooManyNodes. The device table's
    // indices run 0 to 31, and index 0 holds the configuration device.
    SimulatedBus bus(Cabinet(std::vector<SimJvsNode>(32, SimJvsNode::Plain())));
    ManagerSession session;
    EXPECT_EQ(JvsManager::Initialize(), kJvsErrTooManyNodes);
  }
  {
    // With no serial provider, Initialize still succeeds and creates the configuration device; the
    // failed open shows only at the first poll.
    SimJvsBoard::RemoveSerialProvider();
    ManagerSession session;
    EXPECT_EQ(JvsManager::Initialize(), kOk);
    EXPECT_EQ(JvsManager::Poll(), kJvsErrOpen);
    EXPECT_NE(dynamic_cast<JvsConfigDevice*>(JvsManager::GetNodeDevice(0)), nullptr);
  }
}

TEST(JvsManager, CardRequestReadsABlockIntoKeysTwoToFive) {
  SimulatedBus bus(Cabinet({SimJvsNode::SwitchCoinBoard(), SimJvsNode::CardReader()}));
  SimJvsCardBlock block;
  block.header = 0x11223344u;
  std::memcpy(block.text, "2020000000000001", 16);
  // Reader node index 1 has a card inserted and holds one block, whose header acts as its key.
  bus.Board().SetCard(1, true, {block});
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  JvsCardReaderDevice* reader = JvsManager::GetCardReader(0);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetInput() & JvsCardReaderDevice::kCardInserted, JvsCardReaderDevice::kCardInserted);
  // Initialize leaves output 0x40 on the reader's first output.
  EXPECT_EQ(bus.Board().GetOutput(1, 0), 0x40);

  // Kind 1: the key list.
  JvsCardRequest& game = reader->GameRequest();
  game.kind = 1;
  // The loop is capped at 20 polls so that a request which never finishes fails the test instead
  // of hanging it.
  for (int i = 0; i < 20 && game.kind != 0; ++i) PollFrame();
  ASSERT_EQ(game.kind, 0);
  EXPECT_EQ(game.result, 1);
  EXPECT_EQ(game.GetKey(0), 0x11223344u);
  // The slot after the last key reads 0xFFFFFFFF.
  EXPECT_EQ(game.GetKey(1), 0xFFFFFFFFu);
  PollFrame();
  // The step returns to 0 one poll after the request reports done.
  EXPECT_EQ(game.step, 0);

  // Kind 2: the block of key 0 into keys 2-5.
  game.kind = 2;
  game.keyIndex = 0;
  for (int i = 0; i < 20 && game.kind != 0; ++i) PollFrame();
  ASSERT_EQ(game.kind, 0);
  // The block's 16 text bytes are copied into the key area from key 2 on.
  EXPECT_EQ(0, std::memcmp(game.KeyArea(2), "2020000000000001", 16));
  EXPECT_EQ(game.status, 0);
}

TEST(JvsManager, TenFailedStatusChecksEndARequestWith253) {
  SimulatedBus bus(Cabinet({SimJvsNode::CardReader()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  bus.Board().SetReaderStatus(0, 1);  // busy for ever
  JvsCardReaderDevice* reader = JvsManager::GetCardReader(0);
  ASSERT_NE(reader, nullptr);
  WaitLinkSettled();
  bus.Board().TakeHostFrames();
  reader->GameRequest().kind = 1;
  // With the reader busy for good, the request ends with status 253 after ten checks; the cap of
  // 40 polls is only a guard.
  for (int i = 0; i < 40 && reader->GameRequest().kind != 0; ++i) PollFrame();
  EXPECT_EQ(reader->GameRequest().kind, 0);
  EXPECT_EQ(reader->GameRequest().status, 253);
  int aborts = 0;
  bool abortAfterGivingUp = false;
  for (const std::vector<uint8_t>& frame : CommandsTo(bus.Board(), 1)) {
    // {26 01} {32 01 out} then the machine's commands.
    const bool abortOnly = frame.size() == 6 && frame[5] == 0x6E;
    abortAfterGivingUp = abortAfterGivingUp || abortOnly;
    for (uint8_t byte : frame) aborts += byte == 0x6E ? 1 : 0;
  }
  EXPECT_TRUE(abortAfterGivingUp);
  // Every 0x6E byte is counted, in any frame sent to the reader.
  EXPECT_EQ(aborts, 11);  // ten retries and the final abort
}

TEST(JvsManager, CardRequestTakingMoreThanFiveSecondsShowsFailure) {
  SimulatedBus bus(Cabinet({SimJvsNode::CardReader()}));
  ManagerSession session;
  ASSERT_EQ(JvsManager::Initialize(), kOk);
  bus.Board().SetReaderStatus(0, 254);
  // From here the manager takes each frame's length from TestFrameTime instead of its own clock.
  JvsManager::SetFrameTimeSource(TestFrameTime);
  // At 2 seconds a frame, three polls add up to more than the 5-second limit, so the request ends
  // with status 255.
  frameSeconds = 2.0f;
  JvsCardReaderDevice* reader = JvsManager::GetCardReader(0);
  reader->GameRequest().kind = 2;
  PollFrame();
  PollFrame();
  PollFrame();
  EXPECT_GT(reader->GetBusyTime(), 5.0f);
  EXPECT_EQ(reader->GameRequest().status, 255);
  // Both the time source and the shared frame length go back, so that later tests see sixtieths of
  // a second again.
  JvsManager::SetFrameTimeSource(nullptr);
  frameSeconds = 1.0f / 60.0f;
}
