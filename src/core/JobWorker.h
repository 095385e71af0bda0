#pragma once
// One of the JobScheduler's worker threads.
#include <atomic>
#include <cstdint>

#include "platform/system/Thread.h"

class JobScheduler;

enum class JobWorkerState : int32_t { kCreated = 0, kRunning = 1, kExited = 2 };

struct JobWorker {
  platform::Thread thread;  // joined by its destructor
  int32_t index = -1;       // set before the thread starts
  std::atomic<JobWorkerState> state{JobWorkerState::kCreated};
  JobScheduler* scheduler = nullptr;
};

// The worker's thread body: sleeps on the scheduler's wake event, then takes jobs while a run is
// active, until the scheduler stops.
uint32_t JobWorkerThread(void* worker);
