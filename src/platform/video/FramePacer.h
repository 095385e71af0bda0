#pragma once
// Holds presentation to fixed slots of 1/60 s where vertical sync cannot (no 60 Hz display, or a
// driver that ignores the swap interval). A frame that comes late is shown at once and the slots
// start again from it instead of hurrying to catch up.
#include <chrono>

namespace platform {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(Clock::duration period = std::chrono::nanoseconds(16666667))
      : period_(period) {}

  // Sleeps until the current slot begins, then moves to the next one. The first call only starts
  // the clock.
  void Wait();
  void Restart() { started_ = false; }

  // The slot after `slot` when the frame is done at `now`: one period later, or one period from
  // now when the frame missed its slot by a period or more.
  static Clock::time_point NextSlot(Clock::time_point slot, Clock::time_point now,
                                    Clock::duration period);

 private:
  Clock::duration period_;
  Clock::time_point slot_{};
  bool started_ = false;
};

}  // namespace platform
