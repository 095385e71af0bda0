/*
 * Serves the performance counter from a test's installed clock when one is set, otherwise from the
 * system's monotonic clock in nanoseconds. SteadyMilliseconds always reads the system clock.
 */
#include "platform/system/Clock.h"

#include <time.h>

#include <atomic>

namespace platform {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

std::atomic<Clock*> installedClock{nullptr};

}  // namespace

int64_t QueryPerformanceCounter() {
  if (Clock* clock = installedClock.load(std::memory_order_acquire)) return clock->Counter();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds become one nanosecond count, which matches the frequency of 1000000000
  // given below.
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64_t QueryPerformanceFrequency() {
  if (Clock* clock = installedClock.load(std::memory_order_acquire)) return clock->Frequency();
  return kNanosecondsPerSecond;
}

int64_t SteadyMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SetClock(Clock* clock) { installedClock.store(clock, std::memory_order_release); }

}  // namespace platform
