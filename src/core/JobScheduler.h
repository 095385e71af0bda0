#pragma once
// Runs one frame's independent jobs on two worker threads and the calling thread. The main
// thread queues keyed jobs and calls RunQueued, which returns when all have finished: jobs of one
// key form a group, groups run one after another in ascending key, the jobs of a group in
// parallel. Jobs are handed out through one shared slot with atomic exchanges; the workers sleep
// on a manual-reset event between runs. Without workers every job runs on the caller in order.
// Everything except the hand-out and the job states belongs to the main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/Job.h"
#include "core/JobWorker.h"
#include "platform/system/Event.h"

class JobScheduler {
 public:
  static constexpr int32_t kWorkerCount = 2;
  static constexpr int32_t kJobCount = 512;

  static JobScheduler& Instance();

  JobScheduler();
  ~JobScheduler();  // stops the workers
  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;

  // Starts the workers and the job pool; 1, or 0 when already started. The game always starts
  // two workers; with 0 the jobs run on the caller.
  int Start(int32_t workers = kWorkerCount);
  // Stops and joins the workers and frees the pool; nothing when not started.
  void Stop();
  bool AllWorkersExited() const;

  // Queues a job with up to kJobDataSize bytes of arguments (copied; the rest is zeroed). Null
  // when all jobs are taken, the pool is missing or the data is too large.
  Job* AddJob(int32_t key, JobCallback callback, const void* data, size_t dataSize);
  // Runs every queued job; returns when all are done and back in the pool.
  void RunQueued();

  bool IsStarted() const { return started_; }
  int32_t GetQueuedCount() const { return queuedCount_; }
  int32_t GetTakenCount() const { return taken_; }
  int32_t GetWorkerCount() const { return workerCount_; }
  // How many runs have woken the workers.
  uint32_t GetWakeCount() const { return wakeCount_; }

 private:
  friend uint32_t JobWorkerThread(void* worker);

  // Takes the next job of the current group, if any is available now, and runs it.
  void TakeAndRun(int32_t workerIndex);
  void RunWithoutWorkers();
  void RecycleDoneJobs();
  void StartNextGroup();
  void ResetJob(Job* job);
  void FreeJob(Job* job);
  void ClearFields();

  Job* queueHead_ = nullptr;
  Job* queueTail_ = nullptr;
  Job* groupHead_ = nullptr;
  Job* groupTail_ = nullptr;
  std::atomic<Job*> nextJob_{nullptr};  // the shared slot: the next job not yet taken
  JobWorker* workers_ = nullptr;
  Job* pool_ = nullptr;
  Job** freeJobs_ = nullptr;  // stack; taken_ is its index
  int32_t taken_ = 0;
  platform::Event wake_{platform::Event::Mode::kManual, false};
  bool started_ = false;
  std::atomic<int32_t> active_{0};
  std::atomic<int32_t> stop_{0};
  int32_t workerCount_ = 0;
  int32_t queuedCount_ = 0;
  int32_t currentKey_ = 0;
  int32_t jobCount_ = 0;
  int32_t dataBytes_ = 0;
  uint32_t wakeCount_ = 0;
};

// Stable merge sort of a job chain by ascending key (equal keys keep their order); rebuilds the
// prev links and reports the new tail.
Job* SortJobsByKey(Job* head, int32_t count, Job** tail);
