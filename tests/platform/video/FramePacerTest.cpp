#include <gtest/gtest.h>

#include <chrono>

#include "platform/video/FramePacer.h"

using platform::FramePacer;
using namespace std::chrono_literals;

TEST(FramePacer, NextSlotKeepsTheCadenceAndRestartsAfterAMissedSlot) {
  const FramePacer::Clock::time_point slot{1000ms};
  const auto period = 16ms;
  struct Case {
    std::chrono::milliseconds doneAfterSlot;
    FramePacer::Clock::time_point expected;
  };
  const Case cases[] = {
      {0ms, slot + period},          // on time
      {10ms, slot + period},         // late but inside the slot: cadence kept
      {16ms, slot + 16ms + period},  // a whole period late: start again from now
      {50ms, slot + 50ms + period},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doneAfterSlot.count());
    EXPECT_EQ(FramePacer::NextSlot(slot, slot + c.doneAfterSlot, period), c.expected);
  }
}

TEST(FramePacer, WaitHoldsFramesApartByThePeriod) {
  FramePacer pacer(5ms);
  const auto start = FramePacer::Clock::now();
  pacer.Wait();  // starts the clock: the first slot ends 5 ms from here
  pacer.Wait();
  pacer.Wait();
  EXPECT_GE(FramePacer::Clock::now() - start, 10ms);
}
