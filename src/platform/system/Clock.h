#pragma once
// The performance counter: a monotonic tick count and its ticks per second. Tests install their
// own clock to drive frame timing by hand; null restores the system's monotonic clock.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;
};

int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
void SetClock(Clock* clock);
// The machine's monotonic clock in milliseconds, whatever clock a test installed: for watchdogs
// that measure how long the program itself really stood still.
int64_t SteadyMilliseconds();

// A clock that moves only when told to, for tests. Worker threads (a movie's decoder) read it
// while the test's thread moves it, so the count is atomic.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t frequency = 1000000) : frequency_(frequency) {}
  int64_t Counter() override { return counter_; }
  int64_t Frequency() override { return frequency_; }
  void Advance(int64_t ticks) { counter_ += ticks; }
  void AdvanceSeconds(double seconds) { counter_ += static_cast<int64_t>(seconds * frequency_); }

 private:
  int64_t frequency_;
  std::atomic<int64_t> counter_{1};
};

}  // namespace platform
