#pragma once
// A thread with Win32-like handling: it may start suspended, reports the exit code of its body
// (kStillActive while running) so owners can poll it without a lock, and is joined by Wait.
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/system/Event.h"

namespace platform {

constexpr uint32_t kStillActive = 259;

enum class ThreadPriority { kIdle, kBelowNormal, kNormal, kTimeCritical };

class Thread {
 public:
  using Body = uint32_t (*)(void* argument);

  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Returns false when the thread could not be created.
  bool Start(Body body, void* argument, bool suspended = false);
  void Resume();
  // Best effort: raising priority needs privileges the game may not have.
  void SetPriority(ThreadPriority priority);
  uint32_t GetExitCode() const { return exitCode_.load(std::memory_order_acquire); }
  bool IsRunning() const { return GetExitCode() == kStillActive; }
  // Waits for the body to return (kInfinite) or up to the given time; true when it has.
  bool Wait(uint32_t milliseconds = kInfinite);

 private:
  std::thread thread_;
  Event started_{Event::Mode::kManual, false};
  Event finished_{Event::Mode::kManual, false};
  std::atomic<uint32_t> exitCode_{0};
};

// Sleep(0) yields the rest of the time slice.
void Sleep(uint32_t milliseconds);

}  // namespace platform
