#include "platform/system/ProgramEnding.h"

#include <atomic>

namespace platform {
namespace {

// Read by destructors that may run on threads still going while exit() proceeds.
std::atomic<bool> runUnderWay{false};
std::atomic<bool> endingMidRun{false};

// Objects of the exiting thread's own storage are destroyed when exit() begins, before any exit
// handler or static object's destructor runs, however late those were made; so this one marks
// the ending before anything else goes down.
struct ExitWatch {
  ~ExitWatch() {
    if (runUnderWay.load(std::memory_order_acquire)) {
      endingMidRun.store(true, std::memory_order_release);
    }
  }
};

}  // namespace

void MarkRunStarted() {
  thread_local ExitWatch watch;
  (void)watch;
  runUnderWay.store(true, std::memory_order_release);
}

void MarkRunEnded() { runUnderWay.store(false, std::memory_order_release); }

bool EndingMidRun() { return endingMidRun.load(std::memory_order_acquire); }

}  // namespace platform
