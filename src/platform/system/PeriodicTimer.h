#pragma once
// A periodic timer that pulses an event, the stand-in of a multimedia timer created with
// periodic event pulsing: every period the event is pulsed, so a waiter that is busy when a
// tick comes misses it.
#include <atomic>
#include <cstdint>

#include "platform/system/Event.h"
#include "platform/system/Thread.h"

namespace platform {

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  ~PeriodicTimer() { Kill(); }
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // False when a timer is already running or its thread cannot start.
  bool Start(uint32_t periodMilliseconds, Event* event);
  void Kill();
  bool IsRunning() const { return running_; }

 private:
  static uint32_t Main(void* self);

  Thread thread_;
  Event stop_{Event::Mode::kManual, false};
  Event* event_ = nullptr;
  uint32_t period_ = 0;
  bool running_ = false;
};

}  // namespace platform
