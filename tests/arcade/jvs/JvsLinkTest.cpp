#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsTestSupport.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/FdWait.h"
#include "platform/system/LaunchSettings.h"
#include "platform/system/Thread.h"
#include "support/ScratchDirectory.h"

namespace {

struct ReportCall {
  int node;
  std::vector<uint8_t> command;
  std::vector<uint8_t> reply;
};
std::vector<ReportCall> reports;

// Takes one report byte plus `extra` data bytes per command: 1 byte for 0x01, none otherwise.
int RecordReport(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  int used = command[0] == 0x01 ? 2 : 1;
  if (used > remaining) return -1;
  reports.push_back({node, std::vector<uint8_t>(command, command + 1), std::vector<uint8_t>(reply, reply + used)});
  return used;
}

std::unique_ptr<SimJvsBoard> CabinetWith(std::vector<SimJvsNode> nodes) {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  board->SetConfigurationByte(0x01);
  for (const SimJvsNode& node : nodes) board->AddNode(node);
  return board;
}

// One exchange: queue for the node, request and wait.
int32_t Exchange(int node, std::vector<uint8_t> command) {
  JvsLink::QueueCommand(node, nullptr, 0);
  JvsLink::QueueCommand(node, command.data(), static_cast<int>(command.size()));
  EXPECT_EQ(JvsLink::RequestExchange(), 1);
  return WaitLinkSettled();
}

std::vector<std::vector<uint8_t>> WireFramesTo(SimJvsBoard& board, uint8_t node) {
  std::vector<std::vector<uint8_t>> frames;
  for (const SimJvsBoard::HostFrame& frame : board.TakeHostFrames()) {
    if (frame.node == node) frames.push_back(frame.wire);
  }
  return frames;
}

}  // namespace

TEST(JvsLink, StartsTheBusAndReadsEveryNode) {
  SimJvsNode second = SimJvsNode::CardReader();
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard(), second}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_EQ(JvsLink::GetNodeCount(), 2);
  EXPECT_EQ(JvsLink::GetSense(), 1);
  EXPECT_GE(bus.Board().GetResetCount(), 1);

  const JvsNodeInfo* board = JvsLink::GetNodeInfo(1);
  ASSERT_NE(board, nullptr);
  EXPECT_STREQ(board->identification, "VORLAX;Simulated I/O Board;Ver1.00;2P 13SW 2COIN");
  EXPECT_EQ(board->commandRevision, 0x13);
  EXPECT_EQ(board->jvsRevision, 0x30);
  EXPECT_EQ(board->commVersion, 0x10);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(board);
  const uint8_t switches[4] = {1, 2, 13, 0};
  const uint8_t coins[4] = {2, 2, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw + 263, switches, 4));
  EXPECT_EQ(0, std::memcmp(raw + 267, coins, 4));
  EXPECT_EQ(raw[331], 18);
  EXPECT_EQ(JvsLink::GetNodeInfo(2)->features[7].code, 7);
  EXPECT_EQ(JvsLink::GetNodeInfo(0)->features[1].code, 0);  // index 0 is never scanned
  EXPECT_EQ(JvsLink::GetNodeInfo(32), nullptr);
  EXPECT_EQ(JvsLink::GetNodeInfo(-1), nullptr);

  // Addresses were given by broadcast: {F1 01} then {F1 02}.
  std::vector<std::vector<uint8_t>> addressing;
  for (const SimJvsBoard::HostFrame& frame : bus.Board().TakeHostFrames()) {
    if (frame.node == 0xFF && frame.data[0] == 0xF1) addressing.push_back(frame.data);
  }
  EXPECT_EQ(addressing, (std::vector<std::vector<uint8_t>>{{0xF1, 0x01}, {0xF1, 0x02}}));
  JvsLink::Close();
  EXPECT_EQ(JvsLink::GetStatus(), kJvsLinkNotOpen);
  EXPECT_EQ(JvsLink::GetSense(), -1);
}

TEST(JvsLink, PollFramesCarryEscapedBytesAndTheirChecksum) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  bus.Board().TakeHostFrames();

  ASSERT_EQ(Exchange(1, {0x32, 0x02, 0xE0, 0xD0}), kJvsLinkIdle);
  std::vector<std::vector<uint8_t>> frames = WireFramesTo(bus.Board(), 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{0xE0, 0x01, 0x05, 0x32, 0x02, 0xD0, 0xDF, 0xD0, 0xCF, 0xEA}));
  EXPECT_EQ(bus.Board().GetOutput(0, 0), 0xE0);
  EXPECT_EQ(bus.Board().GetOutput(0, 1), 0xD0);
}

TEST(JvsLink, HandsEachCommandItsPartOfTheReply) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  reports.clear();
  const uint8_t config[2] = {0x01, 0x01};
  const uint8_t start[1] = {0x04};
  JvsLink::QueueCommand(0, nullptr, 0);
  JvsLink::QueueCommand(0, config, 2);
  JvsLink::QueueCommand(0, start, 1);
  ASSERT_EQ(JvsLink::RequestExchange(), 1);
  EXPECT_EQ(JvsLink::RequestExchange(), 0);  // already requested
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].node, 0);
  EXPECT_EQ(reports[0].reply, (std::vector<uint8_t>{0x01, 0x01}));  // report 1, configuration 1
  EXPECT_EQ(reports[1].command[0], 0x04);
  EXPECT_EQ(reports[1].reply, (std::vector<uint8_t>{0x01}));
}

TEST(JvsLink, QueuesRefuseWhatDoesNotFitAndShareTheBroadcastQueue) {
  const uint8_t command[2] = {0xAB, 0xCD};
  JvsLink::QueueCommand(40, nullptr, 0);
  ASSERT_EQ(JvsLink::QueueCommand(40, command, 2), 1);
  EXPECT_EQ(JvsLink::GetCommand(32, 0)[0], 0xAB);
  EXPECT_EQ(JvsLink::GetCommand(0xFF, 0)[1], 0xCD);
  EXPECT_EQ(JvsLink::GetCommand(32, 1), nullptr);

  std::vector<uint8_t> big(200, 0x10);
  JvsLink::QueueCommand(3, nullptr, 0);
  EXPECT_EQ(JvsLink::QueueCommand(3, big.data(), 200), 1);
  EXPECT_EQ(JvsLink::QueueCommand(3, big.data(), 55), 1);   // 255 bytes
  EXPECT_EQ(JvsLink::QueueCommand(3, big.data(), 1), 0);    // would reach 256
  JvsLink::QueueCommand(3, nullptr, 0);
  EXPECT_EQ(JvsLink::GetCommand(3, 0), nullptr);
}

TEST(JvsLink, NeverSendsAQueueOfMoreThan253Bytes) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  bus.Board().TakeHostFrames();
  reports.clear();
  std::vector<uint8_t> outputs(254, 0);
  outputs[0] = 0x32;
  outputs[1] = 252;
  ASSERT_EQ(Exchange(1, outputs), kJvsLinkIdle);
  EXPECT_TRUE(WireFramesTo(bus.Board(), 1).empty());
  EXPECT_TRUE(reports.empty());
}

TEST(JvsLink, SilenceBringsFiveRetransmitRequestsThenFailure) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  bus.Board().TakeHostFrames();
  bus.Board().SetSilent(-1);
  platform::DebugCapture capture;
  EXPECT_EQ(Exchange(1, {0x11}), kJvsLinkCommFailure);
  EXPECT_TRUE(capture.Contains("JVS: node 1 gave no usable answer to its exchange\n"));
  std::vector<std::vector<uint8_t>> frames = WireFramesTo(bus.Board(), 1);
  ASSERT_EQ(frames.size(), 6u);  // the command, then five requests to send again
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i], (std::vector<uint8_t>{0xE0, 0x01, 0x02, 0x2F, 0x32}));
  }
  EXPECT_EQ(JvsLink::GetStatus(), kJvsLinkCommFailure);
  JvsLink::Close();  // resumes the suspended thread so that it ends
  EXPECT_EQ(JvsLink::GetStatus(), kJvsLinkNotOpen);
}

TEST(JvsLink, RecoversFromDamagedRepliesAndChecksumErrorsAtTheNode) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);

  bus.Board().TakeHostFrames();
  bus.Board().SetBadChecksum(2);
  EXPECT_EQ(Exchange(1, {0x11}), kJvsLinkIdle);
  EXPECT_EQ(bus.Board().GetRetransmitRequests(), 2);

  bus.Board().TakeHostFrames();
  bus.Board().SetChecksumErrorStatus(1);
  EXPECT_EQ(Exchange(1, {0x12}), kJvsLinkIdle);
  std::vector<std::vector<uint8_t>> frames = WireFramesTo(bus.Board(), 1);
  ASSERT_EQ(frames.size(), 2u);  // a node answering status 3 gets the same frame again
  EXPECT_EQ(frames[0], frames[1]);

  bus.Board().SetChecksumErrorStatus(6);
  EXPECT_EQ(Exchange(1, {0x13}), kJvsLinkCommFailure);
}

// Keeps all that is left of each node's reply for its first command.
int RecordWholeReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  reports.push_back({node, std::vector<uint8_t>(command, command + 1),
                     std::vector<uint8_t>(reply, reply + remaining)});
  return remaining;
}

// On a pty, as on a wire, a reply that has not begun within the limit is asked for again; the
// board, held back until it has read that request, then sends the reply and the copy asked for,
// and the copy must not pass for the next node's reply.
TEST(JvsLink, ALateReplyAndTheCopyAskedForDoNotPassForTheNextNodesReply) {
  PtyBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard(), SimJvsNode::SwitchCoinBoard()}));
  ASSERT_TRUE(bus.Started());
  ASSERT_EQ(JvsLink::Open("COM2", RecordWholeReply), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  reports.clear();
  bus.Board().TakeHostFrames();
  bus.Board().HoldReplies(true);
  const uint8_t revision[1] = {0x11};
  const uint8_t jvsRevision[1] = {0x12};
  JvsLink::QueueCommand(1, nullptr, 0);
  JvsLink::QueueCommand(1, revision, 1);
  JvsLink::QueueCommand(2, nullptr, 0);
  JvsLink::QueueCommand(2, jvsRevision, 1);
  ASSERT_EQ(JvsLink::RequestExchange(), 1);
  size_t toNode1 = 0;
  ASSERT_TRUE(WaitForLink([&] {
    toNode1 += WireFramesTo(bus.Board(), 1).size();
    return toNode1 >= 2;  // the command, then the request to send again
  }));
  bus.Board().HoldReplies(false);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_GE(bus.Board().GetRetransmitRequests(), 1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].node, 1);
  EXPECT_EQ(reports[0].reply, (std::vector<uint8_t>{0x01, 0x13}));  // report, command revision
  EXPECT_EQ(reports[1].node, 2);
  EXPECT_EQ(reports[1].reply, (std::vector<uint8_t>{0x01, 0x30}));  // report, JVS revision
}

namespace {

// The board at the far end of the link's tty, late by a clock of this stand-in rather than the
// machine's: held back, it begins its reply lateMs after the link began to wait for it. A wait of
// the link's tty that ends before then hears nothing (the clock moves on by the wait's limit, and
// nothing is waited out); the wait within whose limit the reply begins lets the board go and
// waits for its bytes. The limits of the link's waits up to the reply are noted. Every other
// wait (the board's own end), and every wait before Begin and after the reply, is the system's.
class LateBoardClock : public platform::FirstByteWait {
 public:
  LateBoardClock() { platform::UseFirstByteWait(this); }
  ~LateBoardClock() override { platform::UseFirstByteWait(nullptr); }
  LateBoardClock(const LateBoardClock&) = delete;
  LateBoardClock& operator=(const LateBoardClock&) = delete;

  // The link's tty is idle: from now on its waits run on this clock, from 0.
  void Begin(SimJvsBoard* board, const std::string& tty, uint32_t lateMs) {
    struct stat device{};
    ASSERT_EQ(stat(tty.c_str(), &device), 0);
    std::lock_guard<std::mutex> hold(lock_);
    board_ = board;
    tty_ = device.st_rdev;
    lateMs_ = lateMs;
    nowMs_ = 0;
    limits_.clear();
    board_->HoldReplies(true);
  }
  std::vector<uint32_t> Limits() {
    std::lock_guard<std::mutex> hold(lock_);
    return limits_;
  }

  bool Wait(int fd, uint32_t timeoutMs) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (board_ != nullptr && IsTheLinksTty(fd)) {
        limits_.push_back(timeoutMs);
        if (nowMs_ + timeoutMs < lateMs_) {
          nowMs_ += timeoutMs;
          return false;
        }
        board_->HoldReplies(false);
        board_ = nullptr;
      }
    }
    return FirstByteWait::Wait(fd, timeoutMs);
  }

 private:
  bool IsTheLinksTty(int fd) const {
    struct stat device{};
    return fstat(fd, &device) == 0 && S_ISCHR(device.st_mode) && device.st_rdev == tty_;
  }

  std::mutex lock_;
  SimJvsBoard* board_ = nullptr;  // held back until its reply begins; null outside a case
  dev_t tty_ = 0;
  uint32_t lateMs_ = 0;
  uint32_t nowMs_ = 0;
  std::vector<uint32_t> limits_;
};

}  // namespace

// The far end of a pty is a program of this machine, not a board on a wire: a reply through a
// pty is given 2 s to begin, or the link's own limit when that is longer (a wire keeps the
// link's limit, 20 ms on a cabinet). A board 700 ms late is therefore not asked again, where the
// link's 250 ms alone would ask it twice (at 250 and 500 ms). A board that never answers is asked
// again after each 2 s and given up after the first wait and five more. The board's lateness
// runs on the test's clock: no limit is waited out.
TEST(JvsLink, APtyBoardIsGivenTwoSecondsToBeginItsReply) {
  constexpr uint32_t kNever = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    uint32_t linkLimitMs;
    uint32_t lateMs;
    std::vector<uint32_t> waits;  // the limits of the link's waits for the reply
    int32_t status;
  };
  const Case cases[] = {
      {"700 ms late, the link's limit 250 ms", 250, 700, {2000}, kJvsLinkIdle},
      {"2500 ms late, the link's limit 3000 ms", 3000, 2500, {3000}, kJvsLinkIdle},
      {"never, the link's limit 250 ms", 250, kNever, {2000, 2000, 2000, 2000, 2000, 2000},
       kJvsLinkCommFailure},
  };
  LateBoardClock clock;  // outlives the bus, whose board reads through it until it stops
  PtyBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_TRUE(bus.Started());
  ASSERT_EQ(JvsLink::Open("COM2", RecordWholeReply), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  const uint8_t revision[1] = {0x11};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JvsLink::SetReplyTimeout(c.linkLimitMs);
    reports.clear();
    const int askedBefore = bus.Board().GetRetransmitRequests();
    clock.Begin(&bus.Board(), platform::Settings().jvsDevice, c.lateMs);
    JvsLink::QueueCommand(1, nullptr, 0);
    JvsLink::QueueCommand(1, revision, 1);
    ASSERT_EQ(JvsLink::RequestExchange(), 1);
    ASSERT_EQ(WaitLinkSettled(), c.status);
    EXPECT_EQ(clock.Limits(), c.waits);
    if (c.status != kJvsLinkIdle) continue;
    EXPECT_EQ(bus.Board().GetRetransmitRequests() - askedBefore, 0) << "asked again";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reply, (std::vector<uint8_t>{0x01, 0x13}));  // report, command revision
  }
}

// The simulated board is part of the program and has no wire: its thread, however long a busy
// machine leaves it without the processor, answers in time. The link waits for it at the bus's
// reset (the board pulls its sense line once it has taken the reset) and for its replies, with
// no reply limit at all: here none (0 ms), so any hold outlasts it. A board on a wire would be
// asked again at once, six times, and the bus would fail.
TEST(JvsLink, ASimulatedBoardHeldBackIsWaitedForWithoutAClock) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  JvsLink::SetTiming(0, 1, 0);
  bus.Board().HoldReplies(true);
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_TRUE(WaitForLink([&] { return bus.Board().GetResetCount() >= 1; }));
  bus.Board().HoldReplies(false);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_EQ(bus.Board().GetResetCount(), 1);
  EXPECT_EQ(JvsLink::GetNodeCount(), 1);

  bus.Board().TakeHostFrames();
  reports.clear();
  bus.Board().HoldReplies(true);
  JvsLink::QueueCommand(1, nullptr, 0);
  const uint8_t revision = 0x11;
  JvsLink::QueueCommand(1, &revision, 1);
  ASSERT_EQ(JvsLink::RequestExchange(), 1);
  size_t toNode1 = 0;
  ASSERT_TRUE(WaitForLink([&] {
    toNode1 += WireFramesTo(bus.Board(), 1).size();
    return toNode1 >= 1;
  }));
  bus.Board().HoldReplies(false);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_EQ(toNode1 + WireFramesTo(bus.Board(), 1).size(), 1u) << "asked again";
  EXPECT_EQ(bus.Board().GetRetransmitRequests(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].reply, (std::vector<uint8_t>{0x01}));
}

TEST(JvsLink, ReplyStatusOtherThanNormalFailsTheExchange) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_EQ(Exchange(1, {0x99}), kJvsLinkCommFailure);  // unknown command: status 2
}

TEST(JvsLink, SenseDroppingDuringOperationIsAFailure) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  bus.Board().SetSenseForcedLow(true);
  platform::DebugCapture capture;
  EXPECT_EQ(Exchange(1, {0x11}), kJvsLinkCommFailure);
  EXPECT_TRUE(capture.Contains(
      "JVS: the sense line went off: a board lost its address (reset, or plugged in again)\n"));
}

// A bus whose start fails after the reset says on stderr which step failed at which node: the
// status alone says only "communication error".
TEST(JvsLink, AFailedStartSaysWhichStepFailedAtWhichNode) {
  struct Case {
    const char* name;
    void (*spoil)(SimJvsBoard& board);
    const char* line;
  };
  const Case cases[] = {
      {"a board that never answers", [](SimJvsBoard& board) { board.SetSilent(-1); },
       "JVS: bus start: the sense line was off (a board waits for an address) but address 1 got "
       "no usable answer through 5 retries\n"},
      {"a board that refuses its identification",
       [](SimJvsBoard& board) { board.SetReportOverride(0x10, 2); },
       "JVS: bus start: node 1 gave no usable answer to command 0x10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
    c.spoil(bus.Board());
    platform::DebugCapture capture;
    ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
    EXPECT_EQ(WaitLinkSettled(), kJvsLinkCommFailure);
    EXPECT_TRUE(capture.Contains(c.line)) << c.line;
  }
}

TEST(JvsLink, ThirtyTwoNodesAskingForAddressesAreTooMany) {
  std::vector<SimJvsNode> nodes(32, SimJvsNode::Plain());
  SimulatedBus bus(CabinetWith(nodes));
  platform::DebugCapture capture;
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkTooManyNodes);
  EXPECT_TRUE(capture.Contains("JVS: bus start: the sense line is still off after 31 addresses were taken\n"));
}

TEST(JvsLink, ThirtyOneNodesAreServed) {
  std::vector<SimJvsNode> nodes(31, SimJvsNode::Plain());
  SimulatedBus bus(CabinetWith(nodes));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_EQ(JvsLink::GetNodeCount(), 31);
}

TEST(JvsLink, NoNodeAfterTenResetsIsAFailure) {
  SimulatedBus bus(CabinetWith({}));
  platform::DebugCapture capture;
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkCommFailure);
  // The operator learns which line never went off.
  EXPECT_TRUE(capture.Contains("JVS: bus reset: the simulated I/O board's sense line stayed on "
                               "through 10 resets; a board pulls it off"));
  // The link read the line after the board had taken each reset.
  EXPECT_EQ(bus.Board().GetResetCount(), 10);
}

TEST(JvsLink, OpenFailsWithoutAPortOrWhenAlreadyOpen) {
  SimJvsBoard::RemoveSerialProvider();
  EXPECT_EQ(JvsLink::Open("COM2", RecordReport), 0);
  EXPECT_EQ(JvsLink::GetStatus(), kJvsLinkNotOpen);

  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  EXPECT_EQ(JvsLink::Open("COM2", RecordReport), 0);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkIdle);
}

TEST(JvsLink, StartupCommandsGoToNodeZero) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(JvsLink::SendStartupCommands(1000), 1);
  std::vector<SimJvsBoard::HostFrame> frames = bus.Board().TakeHostFrames();
  std::vector<std::vector<uint8_t>> toHost;
  for (const auto& frame : frames) {
    if (frame.node == 0) toHost.push_back(frame.data);
  }
  ASSERT_EQ(toHost.size(), 2u);
  EXPECT_EQ(toHost[0], (std::vector<uint8_t>{0x05, 0x03, 0xE8}));
  EXPECT_EQ(toHost[1], (std::vector<uint8_t>{0x04}));
}

// A queue holds at most 255 commands: 255 one-byte commands fit (255 bytes), the 256th does not.
TEST(JvsLink, AQueueHoldsAtMost255Commands) {
  JvsLink::QueueCommand(7, nullptr, 0);
  for (int k = 0; k < 255; ++k) {
    const uint8_t command = static_cast<uint8_t>(k);
    ASSERT_EQ(JvsLink::QueueCommand(7, &command, 1), 1) << k;
  }
  const uint8_t more = 0x99;
  EXPECT_EQ(JvsLink::QueueCommand(7, &more, 1), 0);
  ASSERT_NE(JvsLink::GetCommand(7, 254), nullptr);
  EXPECT_EQ(JvsLink::GetCommand(7, 254)[0], 254);
  EXPECT_EQ(JvsLink::GetCommand(7, 255), nullptr);
  JvsLink::QueueCommand(7, nullptr, 0);
}

// RTS is cleared while the link is idle and while it waits for a reply byte; it is set while
// the link sends.
TEST(JvsLink, RtsIsClearWhileIdleAndWhileWaitingForAReply) {
  SimulatedBus bus(CabinetWith({SimJvsNode::SwitchCoinBoard()}));
  ASSERT_EQ(JvsLink::Open("COM2", RecordReport), 1);
  ASSERT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_FALSE(bus.Board().GetHostRts());
  bus.Board().TakeHostFrames();
  // The board holds its reply back: the link has sent its command and waits.
  bus.Board().HoldReplies(true);
  JvsLink::QueueCommand(1, nullptr, 0);
  const uint8_t command = 0x11;
  JvsLink::QueueCommand(1, &command, 1);
  ASSERT_EQ(JvsLink::RequestExchange(), 1);
  ASSERT_TRUE(WaitForLink([&] { return !WireFramesTo(bus.Board(), 1).empty(); }));
  EXPECT_TRUE(WaitForLink([&] { return !bus.Board().GetHostRts(); })) << "RTS set while waiting";
  EXPECT_EQ(JvsLink::GetStatus(), kJvsLinkExchanging);
  bus.Board().HoldReplies(false);
  EXPECT_EQ(WaitLinkSettled(), kJvsLinkIdle);
  EXPECT_FALSE(bus.Board().GetHostRts());
}

namespace {

// A child that should end by itself is ended by SIGALRM after this long, so that a hang fails
// the test instead of holding ctest.
constexpr unsigned kExitSafetyNetSeconds = 60;

enum class LinkLine { kSimulated, kTty };
enum class LinkAtExit { kStarting, kServing, kFailed };

struct ExitCase {
  const char* what;
  LinkLine line;
  LinkAtExit state;
};

// The board behind the line: the simulated board on a socket pair, or a board serving the far
// end of a pty that the settings name as the JVS device (as --jvs-device does).
void ConnectBoard(SimJvsBoard& board, LinkLine line) {
  if (line == LinkLine::kSimulated) {
    board.InstallAsSerialProvider();
    return;
  }
  static ScratchDirectory scratch;
  std::string tty;
  if (!board.Start(platform::OpenPtyBoardEnd(scratch.File("sense"), &tty))) std::_Exit(2);
  platform::Settings().jvsDevice = tty;
  platform::Settings().jvsSense = scratch.File("sense");
}

// Opens the link, brings it to the case's state and ends the program with exit() while the
// link is open, as a library does when it ends the program: nobody closes the link. The board
// is made before the link's state, so that it is still serving when the link's state goes.
[[noreturn]] void ExitWithTheLinkOpen(const ExitCase& c) {
  alarm(kExitSafetyNetSeconds);
  const bool nodes = c.state != LinkAtExit::kStarting;
  static std::unique_ptr<SimJvsBoard> board =
      nodes ? CabinetWith({SimJvsNode::SwitchCoinBoard()}) : CabinetWith({});
  // A bus without nodes is reset ten times a second apart: the link is still starting. A board
  // on a pty pulls its line in the reset's own pause.
  const uint32_t resetWaitMs = nodes && c.line == LinkLine::kSimulated ? 5 : kPtyResetWaitMs;
  JvsLink::SetTiming(resetWaitMs, 1, kTestReplyTimeoutMs);
  ConnectBoard(*board, c.line);
  if (JvsLink::Open("COM2", RecordReport) != 1) std::_Exit(3);
  if (nodes && WaitLinkSettled() != kJvsLinkIdle) std::_Exit(4);
  if (c.state == LinkAtExit::kFailed) {
    board->SetSilent(-1);
    JvsLink::QueueCommand(1, nullptr, 0);
    const uint8_t command = 0x11;
    JvsLink::QueueCommand(1, &command, 1);
    JvsLink::RequestExchange();
    // The exchange thread now waits for a close that never comes.
    if (WaitLinkSettled() != kJvsLinkCommFailure) std::_Exit(5);
  }
  std::exit(0);
}

}  // namespace

// A program that ends while the link is open (exit() called from a library whose display has
// gone, say) has nobody to close the link: the link's state stops its exchange thread as it goes
// down, whatever the thread was doing, and the program ends with the status it was given.
TEST(JvsLink, TheProgramEndsWhenItExitsWithTheLinkOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ExitCase cases[] = {
      {"resetting a bus that has no node yet", LinkLine::kSimulated, LinkAtExit::kStarting},
      {"serving the simulated board", LinkLine::kSimulated, LinkAtExit::kServing},
      {"waiting after a failed exchange", LinkLine::kSimulated, LinkAtExit::kFailed},
      {"serving a board on a tty", LinkLine::kTty, LinkAtExit::kServing},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(ExitWithTheLinkOpen(c), ::testing::ExitedWithCode(0), "");
  }
}
