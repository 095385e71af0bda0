/*
 * Exercises Thread and Event together. A thread body takes a void pointer and returns a 32-bit
 * code, which GetExitCode reports as kStillActive until the body returns. WaitOnEvent blocks its
 * thread on the Event it is given, so each test decides when the body may finish.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/Event.h"
#include "platform/system/Thread.h"

using platform::Event;
using platform::Thread;

namespace {

uint32_t ReturnSeven(void*) { return 7; }

// Returns 1 only after the event releases it, so an exit code of 1 shows the body got past its
// wait.
uint32_t WaitOnEvent(void* argument) {
  static_cast<Event*>(argument)->Wait();
  return 1;
}

}  // namespace

TEST(Thread, ReportsStillActiveUntilTheBodyReturns) {
  Event gate;
  Thread thread;
  ASSERT_TRUE(thread.Start(WaitOnEvent, &gate));
  EXPECT_EQ(thread.GetExitCode(), platform::kStillActive);
  gate.Set();
  EXPECT_TRUE(thread.Wait());
  EXPECT_EQ(thread.GetExitCode(), 1u);
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
  Thread thread;
  ASSERT_TRUE(thread.Start(ReturnSeven, nullptr, true));
  // Started suspended, the body cannot return, so a 20 ms wait must time out and report false.
  EXPECT_FALSE(thread.Wait(20));
  thread.Resume();
  EXPECT_TRUE(thread.Wait());
  EXPECT_EQ(thread.GetExitCode(), 7u);
}

TEST(Event, ManualResetStaysSignalledAutoResetReleasesOnce) {
  Event manual(Event::Mode::kManual);
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));

  Event automatic(Event::Mode::kAuto);
  automatic.Set();
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));
}

TEST(Event, PulseWithoutWaitersIsLost) {
  Event event(Event::Mode::kManual);
  event.Pulse();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, PulseReleasesAWaitingThreadAndLeavesTheEventReset) {
  Event event(Event::Mode::kManual);
  Thread thread;
  ASSERT_TRUE(thread.Start(WaitOnEvent, &event));
  // A pulse sent before the thread reaches its wait is lost, so pulses repeat each millisecond
  // until the thread has ended.
  while (thread.IsRunning()) {
    event.Pulse();
    platform::Sleep(1);
  }
  EXPECT_TRUE(thread.Wait());
  EXPECT_FALSE(event.IsSignalled());
}
