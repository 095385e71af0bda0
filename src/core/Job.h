#pragma once
// One keyed piece of a frame's parallel work, taken from the JobScheduler's pool. The callback
// reads its arguments from the job's data bytes.
#include <atomic>
#include <cstdint>

struct Job;

using JobCallback = void (*)(Job* job);

constexpr int32_t kJobDataSize = 32;

enum class JobState : int32_t { kFree = -1, kQueued = 0, kRunning = 1, kDone = 2 };

// Worker index of a job: -2 free, -1 the calling thread, 0 or 1 a worker.
constexpr int32_t kJobWorkerFree = -2;
constexpr int32_t kJobWorkerCaller = -1;

struct Job {
  Job* prev;  // queue or group
  Job* next;
  JobCallback callback;
  void* data;  // the data bytes below
  int32_t key;
  int32_t workerIndex;  // written by the thread that runs it
  // Written by the thread that runs the job and published with release: the main thread may
  // recycle a job only after reading kDone with acquire.
  std::atomic<JobState> state;
  alignas(16) uint8_t bytes[kJobDataSize];
};
static_assert(sizeof(Job::bytes) == kJobDataSize);
