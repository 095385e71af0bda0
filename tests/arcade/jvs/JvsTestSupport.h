#pragma once
// Helpers shared by the JVS tests: a simulated bus behind the serial port, short link pauses and
// the manager's shut-down at the end of a test.
#include <chrono>
#include <memory>
#include <thread>

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "tools/sim/SimJvsBoard.h"

// Replies may be late on a machine busy with other builds; the protocol's 20 ms would make
// tests flaky there.
constexpr uint32_t kTestReplyTimeoutMs = 250;

// Waits until the link is idle or has failed; the link status. The limit is generous because
// a loaded machine (a parallel build, sanitizers) can stretch the link's time-outs many times over.
inline int32_t WaitLinkSettled() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    int32_t status = JvsLink::GetStatus();
    if (status == kJvsLinkIdle || status < 0) return status;
    if (std::chrono::steady_clock::now() > deadline) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
