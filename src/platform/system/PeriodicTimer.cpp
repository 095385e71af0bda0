/*
 * Start records the event and period, clears the stop event and runs Main on its own thread; Kill
 * sets the stop event and waits for that thread to end. Main sleeps by waiting on the stop event
 * until each deadline, so Kill wakes it at once.
 */
#include "platform/system/PeriodicTimer.h"

#include <chrono>

namespace platform {

bool PeriodicTimer::Start(uint32_t periodMilliseconds, Event* event) {
  if (running_ || event == nullptr || periodMilliseconds == 0) return false;
  event_ = event;
  period_ = periodMilliseconds;
  // stop_ is a manual event that stays set after an earlier Kill; without this reset, a restarted
  // thread would end at its first wait.
  stop_.Reset();
  running_ = thread_.Start(Main, this);
  return running_;
}

void PeriodicTimer::Kill() {
  if (!running_) return;
  stop_.Set();
  thread_.Wait();
  running_ = false;
}

uint32_t PeriodicTimer::Main(void* self) {
  PeriodicTimer* timer = static_cast<PeriodicTimer*>(self);
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  for (;;) {
    // Each deadline advances from the previous one, not from now, so small delays do not add up.
    next += std::chrono::milliseconds(timer->period_);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    // A true result means stop_ was set, so the thread ends. A deadline already passed waits 0 ms,
    // which only checks for stop.
    if (timer->stop_.Wait(wait.count() > 0 ? static_cast<uint32_t>(wait.count()) : 0)) return 0;
    // A late tick does not try to catch up: the next one comes a period after this one.
    if (Clock::now() > next + std::chrono::milliseconds(timer->period_)) next = Clock::now();
    timer->event_->Pulse();
  }
}

}  // namespace platform
