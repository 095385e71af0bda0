/*
 * Runs a body function on a std::thread gated by the started_ event, so Start can hold the thread
 * suspended until Resume. The body's return value becomes the exit code, and finished_ is then
 * set, which lets Wait join with a time limit.
 */
#include "platform/system/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>

namespace platform {

Thread::~Thread() {
  if (thread_.joinable()) {
    // Setting started_ lets a thread that is still suspended run its body and return; without it,
    // the join would never end.
    started_.Set();
    thread_.join();
  }
}

bool Thread::Start(Body body, void* argument, bool suspended) {
  if (thread_.joinable()) return false;
  // Set before the thread exists, so IsRunning is already true when Start returns.
  exitCode_.store(kStillActive, std::memory_order_release);
  if (!suspended) started_.Set();
  thread_ = std::thread([this, body, argument] {
    started_.Wait();
    exitCode_.store(body(argument), std::memory_order_release);
    finished_.Set();
  });
  return true;
}

void Thread::Resume() { started_.Set(); }

void Thread::SetPriority(ThreadPriority priority) {
  if (!thread_.joinable()) return;
  sched_param param{};
  int policy = SCHED_OTHER;
  // kBelowNormal and kNormal both stay on SCHED_OTHER with priority 0.
  if (priority == ThreadPriority::kIdle) policy = SCHED_IDLE;
  if (priority == ThreadPriority::kTimeCritical) {
    policy = SCHED_FIFO;
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  }
  // Without the right to raise the priority the thread keeps the normal one.
  pthread_setschedparam(thread_.native_handle(), policy, &param);
}

bool Thread::Wait(uint32_t milliseconds) {
  if (!thread_.joinable()) return true;
  if (!finished_.Wait(milliseconds)) return false;
  // finished_ is set as the body's last step, so this join waits only for the thread to exit.
  thread_.join();
  return true;
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace platform
