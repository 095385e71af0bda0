#pragma once
// A waitable event with Win32 semantics. A manual-reset event stays signalled until Reset and
// releases every waiter; an auto-reset event releases one waiter and resets itself. Pulse releases
// the threads that are waiting at that moment (all of them, or one for auto-reset) and leaves the
// event non-signalled: a thread that is not yet waiting misses it, so a request that must not be
// lost (a stop) is made with Set.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
 public:
  enum class Mode { kManual, kAuto };
  explicit Event(Mode mode = Mode::kManual, bool initiallySignalled = false);

  void Set();
  void Reset();
  void Pulse();
  // Returns true when the event released the caller, false on time-out.
  bool Wait(uint32_t milliseconds = kInfinite);
  bool IsSignalled();

 private:
  bool Released(uint64_t generationAtStart) const;

  std::mutex mutex_;
  std::condition_variable wake_;
  const bool autoReset_;
  bool signalled_;
  uint64_t pulseGeneration_ = 0;  // bumped by every pulse that releases waiters
  uint32_t pulseTickets_ = 0;     // auto-reset pulse: how many waiters may still leave
  uint32_t waiters_ = 0;
};

}  // namespace platform
