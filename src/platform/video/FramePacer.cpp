/*
 * Paces presented frames to fixed slots one period apart; Wait sleeps until the current slot and
 * computes the next with NextSlot.
 */
#include "platform/video/FramePacer.h"

#include <thread>

namespace platform {

FramePacer::Clock::time_point FramePacer::NextSlot(Clock::time_point slot, Clock::time_point now,
                                                   Clock::duration period) {
  // A frame a full period late or more restarts the slots from now; with a 16.7 ms period, slot
  // 100 ms and now 120 ms gives 136.7 ms.
  if (now - slot >= period) return now + period;
  return slot + period;
}

void FramePacer::Wait() {
  Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    slot_ = now + period_;
    return;
  }
  if (now < slot_) {
    std::this_thread::sleep_until(slot_);
    now = slot_;
  }
  slot_ = NextSlot(slot_, now, period_);
}

}  // namespace platform
