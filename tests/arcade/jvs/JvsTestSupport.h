#pragma once
// Helpers shared by the JVS tests: a simulated bus behind the serial port, a board on a pty that
// the settings name as the JVS device, short link pauses and the manager's shut-down at the end
// of a test.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "platform/system/LaunchSettings.h"
#include "support/ScratchDirectory.h"
#include "tools/sim/SimJvsBoard.h"

// The reply limit of a wire. No test has one: the simulated board has no limit at all, and a
// pty's is at least platform::kPtyReplyLimitMs.
constexpr uint32_t kTestReplyTimeoutMs = 250;

// Waits until the condition holds; false when it still does not after a minute, a net that
// only a hang reaches (the waits end on what the link and the board do, not on a clock).
template <typename Condition>
bool WaitForLink(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the link is idle or has failed; the link status.
inline int32_t WaitLinkSettled() {
  WaitForLink([] {
    const int32_t status = JvsLink::GetStatus();
    return status == kJvsLinkIdle || status < 0;
  });
  return JvsLink::GetStatus();
}

// One pass of the message loop: wait for the last exchange, then poll.
inline Result PollFrame() {
  WaitLinkSettled();
  return JvsManager::Poll();
}

// Installs a board as the serial port and shortens the link's pauses; undoes both at the end.
class SimulatedBus {
 public:
  explicit SimulatedBus(std::unique_ptr<SimJvsBoard> board) : board_(std::move(board)) {
    JvsLink::SetTiming(5, 1, kTestReplyTimeoutMs);
    board_->InstallAsSerialProvider();
  }
  ~SimulatedBus() {
    // A test that failed while it held the board back must not leave the link waiting for it.
    board_->HoldReplies(false);
    JvsLink::Close();
    SimJvsBoard::RemoveSerialProvider();
    board_->Stop();
    JvsLink::SetTiming(1000, 1000);
  }
  SimJvsBoard& Board() { return *board_; }

 private:
  std::unique_ptr<SimJvsBoard> board_;
};

// Shuts the manager down when a test ends, before the bus goes.
struct ManagerSession {
  ~ManagerSession() { JvsManager::Shutdown(); }
};

// The reset's pause on a pty: the board on it pulls its sense line when its thread has read the
// reset, and nothing tells the link when that was, so the pause is the bus's own second.
constexpr uint32_t kPtyResetWaitMs = 1000;

// A board serving the far end of a pty that the launcher's settings name as the JVS device, its
// sense line through a FIFO.
class PtyBus {
 public:
  explicit PtyBus(std::unique_ptr<SimJvsBoard> board, uint32_t resetWaitMs = kPtyResetWaitMs)
      : board_(std::move(board)) {
    JvsLink::SetTiming(resetWaitMs, 1, kTestReplyTimeoutMs);
    const std::string sense = scratch_.File("sense");
    std::string tty;
    started_ = board_->Start(platform::OpenPtyBoardEnd(sense, &tty));
    platform::Settings().jvsDevice = tty;
    platform::Settings().jvsSense = sense;
  }
  ~PtyBus() {
    board_->HoldReplies(false);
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
