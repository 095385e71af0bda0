/*
 * Allocates a job pool and a free stack once at Start, keeps queued jobs in a doubly linked list
 * and runs them group by group. RunQueued sorts the list by key, cuts the leading run of equal
 * keys off as the current group and publishes its head in nextJob_; the caller and the workers
 * take jobs from there through TakeAndRun. Only the main thread unlinks jobs, after reading kDone,
 * and it starts the next group once the current one is empty.
 */
#include "core/JobScheduler.h"

#include <cstring>
#include <new>

namespace {

// Rounds up to a multiple of 64: 100 gives (163 / 64) x 64 = 128, and 128 stays 128.
size_t RoundUp64(size_t value) { return (value + 63) / 64 * 64; }

// Merges two sorted chains; on equal keys the first chain's job comes first.
Job* MergeByKey(Job* first, Job* second) {
  Job* head = nullptr;
  Job* last = nullptr;
  while (first != nullptr || second != nullptr) {
    Job** from = &first;
    // Second is taken only when its key is strictly smaller, so equal keys go to first and the
    // sort stays stable.
    if (first == nullptr || (second != nullptr && second->key < first->key)) from = &second;
    Job* job = *from;
    *from = job->next;
    job->next = nullptr;
    if (last != nullptr) {
      last->next = job;
    } else {
      head = job;
    }
    last = job;
  }
  return head;
}

}  // namespace

// Count must be the chain's length, as the split walks count links rather than to a null. With
// count 5, half is 2: jobs 1-2 and 3-5 are sorted apart and merged, and the inner tails are
// dropped.
Job* SortJobsByKey(Job* head, int32_t count, Job** tail) {
  Job* sorted = head;
  if (count > 1) {
    const int32_t half = count / 2;
    Job* lastOfFirst = head;
    for (int32_t i = 1; i < half; ++i) lastOfFirst = lastOfFirst->next;
    Job* second = lastOfFirst->next;
    lastOfFirst->next = nullptr;
    Job* ignored = nullptr;
    Job* first = SortJobsByKey(head, half, &ignored);
    second = SortJobsByKey(second, count - half, &ignored);
    sorted = MergeByKey(first, second);
  } else if (head != nullptr) {
    head->next = nullptr;
  }
  // The merge sets only next links, so prev is rebuilt in one pass that also finds the tail.
  Job* previous = nullptr;
  for (Job* job = sorted; job != nullptr; job = job->next) {
    job->prev = previous;
    previous = job;
  }
  *tail = previous;
  return sorted;
}

uint32_t JobWorkerThread(void* argument) {
  auto* worker = static_cast<JobWorker*>(argument);
  JobScheduler* scheduler = worker->scheduler;
  worker->state.store(JobWorkerState::kRunning, std::memory_order_release);
  for (;;) {
    scheduler->wake_.Wait();
    scheduler->wake_.Reset();
    if (scheduler->stop_.load(std::memory_order_acquire) != 0) {
      // This reset may have swallowed the stop's signal before the other worker saw it: signal
      // again, so a worker that is not yet waiting still finds it.
      scheduler->wake_.Set();
      worker->state.store(JobWorkerState::kExited, std::memory_order_release);
      return 0;
    }
    // TakeAndRun returns at once when the slot is empty, so between groups the worker keeps
    // yielding here until the main thread publishes the next group or clears active_ at the end of
    // the run.
    while (scheduler->active_.load(std::memory_order_acquire) != 0) {
      scheduler->TakeAndRun(worker->index);
      platform::Sleep(0);
    }
  }
}

JobScheduler& JobScheduler::Instance() {
  static JobScheduler scheduler;
  return scheduler;
}

JobScheduler::JobScheduler() = default;

JobScheduler::~JobScheduler() { Stop(); }

void JobScheduler::ClearFields() {
  queueHead_ = nullptr;
  queueTail_ = nullptr;
  groupHead_ = nullptr;
  groupTail_ = nullptr;
  nextJob_.store(nullptr);
  workers_ = nullptr;
  pool_ = nullptr;
  freeJobs_ = nullptr;
  taken_ = 0;
  active_.store(0);
  stop_.store(0);
  workerCount_ = 0;
  queuedCount_ = 0;
  currentKey_ = 0;
  jobCount_ = 0;
  dataBytes_ = 0;
}

int JobScheduler::Start(int32_t workers) {
  if (started_) return 0;
  ClearFields();
  // Clamped to 0..kWorkerCount: 5 gives 2, and -1 gives 0, the run-on-caller path.
  workerCount_ = workers < 0 ? 0 : (workers > kWorkerCount ? kWorkerCount : workers);
  jobCount_ = kJobCount;
  dataBytes_ = kJobDataSize;
  if (workerCount_ > 0) {
    workers_ = new JobWorker[workerCount_];
    if (workers_ == nullptr) workerCount_ = 0;
  }
  for (int32_t i = 0; i < workerCount_; ++i) {
    workers_[i].index = i;
    workers_[i].scheduler = this;
    // A worker without a thread counts as exited, so that Stop does not wait for it; the
    // caller's own share of the work still finishes every run.
    if (!workers_[i].thread.Start(JobWorkerThread, &workers_[i])) {
      workers_[i].state.store(JobWorkerState::kExited, std::memory_order_release);
    }
  }
  // One block holds jobCount_ jobs followed by jobCount_ pointers for the free stack, so freeJobs_
  // starts just past the last job.
  const size_t poolBytes = RoundUp64((sizeof(Job) + sizeof(Job*)) * static_cast<size_t>(jobCount_));
  void* block = ::operator new(poolBytes, std::nothrow);  // none when the heap is exhausted: no jobs then
  if (block != nullptr) {
    pool_ = static_cast<Job*>(block);
    freeJobs_ = reinterpret_cast<Job**>(pool_ + jobCount_);
    for (int32_t i = 0; i < jobCount_; ++i) {
      Job* job = new (&pool_[i]) Job();
      ResetJob(job);
      freeJobs_[i] = job;
    }
  }
  started_ = true;
  return 1;
}

void JobScheduler::Stop() {
  if (!started_) return;
  stop_.store(1, std::memory_order_release);
  // Set, not pulse: the stop must stay visible to a worker that is not waiting yet.
  wake_.Set();
  while (!AllWorkersExited()) platform::Sleep(0);
  delete[] workers_;  // joins the threads
  ::operator delete(pool_);
  ClearFields();
  wake_.Reset();
  started_ = false;
}

bool JobScheduler::AllWorkersExited() const {
  if (workers_ == nullptr) return true;
  for (int32_t i = 0; i < workerCount_; ++i) {
    if (workers_[i].state.load(std::memory_order_acquire) != JobWorkerState::kExited) return false;
  }
  return true;
}

void JobScheduler::ResetJob(Job* job) {
  job->prev = nullptr;
  job->next = nullptr;
  job->callback = nullptr;
  job->data = job->bytes;
  job->key = 0;
  job->workerIndex = kJobWorkerFree;
  job->state.store(JobState::kFree, std::memory_order_relaxed);
}

void JobScheduler::FreeJob(Job* job) {
  // Undoes AddJob's pop: taken_ falls first and the job goes into the slot it frees. queuedCount_
  // falls too, so it counts jobs queued or still in a group.
  ResetJob(job);
  --taken_;
  freeJobs_[taken_] = job;
  --queuedCount_;
}

Job* JobScheduler::AddJob(int32_t key, JobCallback callback, const void* data, size_t dataSize) {
  if (pool_ == nullptr || taken_ >= jobCount_ || dataSize > static_cast<size_t>(dataBytes_)) {
    return nullptr;
  }
  Job* job = freeJobs_[taken_];
  ++taken_;
  std::memset(job->bytes, 0, sizeof(job->bytes));
  if (data != nullptr && dataSize > 0) std::memcpy(job->bytes, data, dataSize);
  job->key = key;
  job->callback = callback;
  job->state.store(JobState::kQueued, std::memory_order_relaxed);
  job->prev = queueTail_;
  job->next = nullptr;
  if (queueTail_ != nullptr) {
    queueTail_->next = job;
  } else {
    queueHead_ = job;
  }
  queueTail_ = job;
  ++queuedCount_;
  return job;
}

void JobScheduler::TakeAndRun(int32_t workerIndex) {
  // Swap the slot empty, then put the successor back; between the two, other takers see no
  // job and retry, so every job is taken exactly once and in group order.
  Job* job = nextJob_.exchange(nullptr);
  if (job == nullptr) return;
  // The successor is read before this job is marked kDone, and the main thread unlinks a job only
  // after kDone, so job->next is still the group link here.
  nextJob_.exchange(job->next);
  job->workerIndex = workerIndex;
  job->state.store(JobState::kRunning, std::memory_order_relaxed);
  if (job->callback != nullptr) job->callback(job);
  // Release publishes the callback's writes to the acquire load in RecycleDoneJobs.
  job->state.store(JobState::kDone, std::memory_order_release);
}

void JobScheduler::RunWithoutWorkers() {
  for (Job* job = queueHead_; job != nullptr; job = job->next) {
    if (job->callback != nullptr) job->callback(job);
  }
  while (queueHead_ != nullptr) {
    Job* job = queueHead_;
    queueHead_ = job->next;
    FreeJob(job);
  }
  queueTail_ = nullptr;
}

void JobScheduler::RecycleDoneJobs() {
  Job* job = groupHead_;
  while (job != nullptr) {
    // Saved first because FreeJob clears the links; jobs still queued or running stay in the
    // group.
    Job* next = job->next;
    if (job->state.load(std::memory_order_acquire) == JobState::kDone) {
      if (job->prev != nullptr) {
        job->prev->next = job->next;
      } else {
        groupHead_ = job->next;
      }
      if (job->next != nullptr) {
        job->next->prev = job->prev;
      } else {
        groupTail_ = job->prev;
      }
      FreeJob(job);
    }
    job = next;
  }
}

void JobScheduler::StartNextGroup() {
  // Needs a non-empty queue. With sorted keys 1, 1, 3 the first two jobs form the group and the
  // job with key 3 becomes the queue head.
  const int32_t key = queueHead_->key;
  Job* last = queueHead_;
  while (last->next != nullptr && last->next->key == key) last = last->next;
  groupHead_ = queueHead_;
  groupTail_ = last;
  queueHead_ = last->next;
  if (queueHead_ != nullptr) {
    queueHead_->prev = nullptr;
  } else {
    queueTail_ = nullptr;
  }
  last->next = nullptr;
  currentKey_ = key;
  // Published last, after the group is cut from the queue, so no taker follows a link into the
  // next group.
  nextJob_.exchange(groupHead_);
}

void JobScheduler::RunQueued() {
  if (queueHead_ != nullptr) queueHead_ = SortJobsByKey(queueHead_, queuedCount_, &queueTail_);
  if (workerCount_ == 0) {
    RunWithoutWorkers();
    return;
  }
  for (;;) {
    RecycleDoneJobs();
    if (groupHead_ == nullptr && queueHead_ == nullptr) {
      // Reached only after every job of every group has been recycled; clearing active_ sends the
      // workers back to waiting.
      active_.exchange(0);
      currentKey_ = 0;
      return;
    }
    if (groupHead_ == nullptr) StartNextGroup();
    int32_t idle = 0;
    // Only the 0 to 1 transition pulses the event, so the workers are woken once per run rather
    // than on every loop.
    if (active_.compare_exchange_strong(idle, 1)) {
      ++wakeCount_;
      wake_.Pulse();
    }
    TakeAndRun(kJobWorkerCaller);
    platform::Sleep(0);
  }
}
