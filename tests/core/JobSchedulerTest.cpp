/*
 * Tests JobScheduler through its public calls. AddJob puts a callback and a copy of its argument
 * bytes into a job from a pool. RunQueued runs the batch on the caller and any workers, finishing
 * one key group before the next higher key starts. The recording jobs take ticks from a shared
 * atomic clock when they start and finish. The tests compare those ticks to check order, read
 * which thread ran each job, and check that the queued and taken counts return to zero. Start must
 * come before AddJob can succeed, and Stop ends the workers. Several tests repeat runs many times
 * to expose timing races.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/JobScheduler.h"

namespace {

// Arguments of the recording jobs: where to note the order they ran in.
struct Note {
  // Shared tick source: each fetch_add hands out a distinct, increasing stamp, so start and finish
  // ticks from all threads can be compared.
  std::atomic<int32_t>* clock;
  int32_t* startedAt;
  int32_t* finishedAt;
  int32_t* workerOf;
};

// Takes one tick on entry and one on exit. On a single thread, the job at run position k therefore
// starts at tick 2k. The busy loop keeps each job open long enough that a job overlapping it on
// another thread would interleave ticks.
void RecordJob(Job* job) {
  Note note;
  std::memcpy(&note, job->data, sizeof(note));
  *note.startedAt = note.clock->fetch_add(1);
  *note.workerOf = job->workerIndex;
  // volatile keeps the loop from being optimised away.
  volatile int spin = 0;
  while (spin < 2000) {
    spin = spin + 1;
  }
  *note.finishedAt = note.clock->fetch_add(1);
}

// One slot per job. -1 and -9 mark jobs that never ran; -9 is used for worker because -1 is the
// index the caller reports.
struct RecordedRun {
  std::atomic<int32_t> clock{0};
  std::vector<int32_t> started;
  std::vector<int32_t> finished;
  std::vector<int32_t> worker;

  explicit RecordedRun(size_t jobs) : started(jobs, -1), finished(jobs, -1), worker(jobs, -9) {}

  // note is a local that dies when this returns, before the job runs, so the test relies on AddJob
  // keeping its own copy of the sizeof(note) bytes.
  Job* Queue(JobScheduler& scheduler, size_t i, int32_t key) {
    const Note note{&clock, &started[i], &finished[i], &worker[i]};
    return scheduler.AddJob(key, RecordJob, &note, sizeof(note));
  }
};

}  // namespace

// With Start(0) only the caller runs jobs, so each start tick is exactly twice the job's sorted
// position: job 4 (key 0) starts at 0, job 5 (key 3) at 12. No workers also means no wake is
// counted.
TEST(JobScheduler, WithoutWorkersJobsRunOnTheCallerInSortedOrder) {
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.Start(0), 1);
  const int32_t keys[] = {2, 1, 2, 1, 0, 3, 1};
  RecordedRun run(7);
  for (size_t i = 0; i < 7; ++i) ASSERT_NE(run.Queue(scheduler, i, keys[i]), nullptr);
  scheduler.RunQueued();
  // Sorted stably: 4 (key 0), 1, 3, 6 (key 1), 0, 2 (key 2), 5 (key 3).
  const size_t order[] = {4, 1, 3, 6, 0, 2, 5};
  for (size_t position = 0; position < 7; ++position) {
    EXPECT_EQ(run.started[order[position]], static_cast<int32_t>(2 * position));
  }
  EXPECT_EQ(scheduler.GetQueuedCount(), 0);
  EXPECT_EQ(scheduler.GetTakenCount(), 0);
  EXPECT_EQ(scheduler.GetWakeCount(), 0u);
}

// Sorts a hand-linked list of stack Jobs with no scheduler. Equal keys must keep their input
// order, each prev must point at the node before it, the last next must be null, and the last
// node, job 4, must come back through tail.
TEST(JobScheduler, SortIsStableAndRebuildsTheLinks) {
  Job jobs[9] = {};
  const int32_t keys[] = {3, 1, 2, 1, 3, 0, 2, 1, 0};
  for (int i = 0; i < 9; ++i) {
    jobs[i].key = keys[i];
    jobs[i].next = i < 8 ? &jobs[i + 1] : nullptr;
  }
  Job* tail = nullptr;
  Job* head = SortJobsByKey(&jobs[0], 9, &tail);
  const int expected[] = {5, 8, 1, 3, 7, 2, 6, 0, 4};
  Job* job = head;
  Job* previous = nullptr;
  for (int i : expected) {
    ASSERT_EQ(job, &jobs[i]);
    EXPECT_EQ(job->prev, previous);
    previous = job;
    job = job->next;
  }
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(tail, &jobs[4]);
}

// With two workers exact ticks vary between runs. Instead, the test checks that every job of a
// lower key finishes before any job of a higher key starts, over 50 runs.
TEST(JobScheduler, GroupsRunOneAfterAnotherByKey) {
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.Start(), 1);
  for (int frame = 0; frame < 50; ++frame) {
    const int32_t keys[] = {2, 1, 2, 1, 5, 2, 1, 5};
    RecordedRun run(8);
    for (size_t i = 0; i < 8; ++i) ASSERT_NE(run.Queue(scheduler, i, keys[i]), nullptr);
    scheduler.RunQueued();
    for (size_t i = 0; i < 8; ++i) {
      ASSERT_GE(run.finished[i], 0) << "job " << i << " did not run";
      // -1 is the caller; 0 and 1 are the two workers started by Start().
      EXPECT_TRUE(run.worker[i] >= -1 && run.worker[i] <= 1);
      for (size_t j = 0; j < 8; ++j) {
        if (keys[i] < keys[j]) {
          EXPECT_LT(run.finished[i], run.started[j]) << "key " << keys[j] << " started early";
        }
      }
    }
    EXPECT_EQ(scheduler.GetQueuedCount(), 0);
    EXPECT_EQ(scheduler.GetTakenCount(), 0);
  }
  scheduler.Stop();
}

// Each frame fills all kJobCount pool slots, so the extra AddJob must fail. RunQueued must return
// every job, or the next frame's refill would fail. After 40 frames, each counter is 40.
TEST(JobScheduler, ManyRunsFinishAndReturnEveryJob) {
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.Start(), 1);
  static std::atomic<int32_t> counts[JobScheduler::kJobCount];
  for (auto& count : counts) count = 0;
  for (int frame = 0; frame < 40; ++frame) {
    for (int32_t i = 0; i < JobScheduler::kJobCount; ++i) {
      std::atomic<int32_t>* target = &counts[i];
      // The lambda captures nothing; the counter's address travels in the job's argument bytes
      // instead.
      ASSERT_NE(scheduler.AddJob(i % 3, [](Job* job) {
        std::atomic<int32_t>* count;
        std::memcpy(&count, job->data, sizeof(count));
        count->fetch_add(1);
      }, &target, sizeof(target)), nullptr);
    }
    int dummy = 0;
    EXPECT_EQ(scheduler.AddJob(0, nullptr, &dummy, sizeof(dummy)), nullptr);  // pool exhausted
    scheduler.RunQueued();
    EXPECT_EQ(scheduler.GetTakenCount(), 0);
  }
  for (auto& count : counts) ASSERT_EQ(count.load(), 40);
  scheduler.Stop();
}

// An empty RunQueued must not count a wake; a run with one job counts exactly one.
TEST(JobScheduler, EmptyRunReturnsWithoutWakingTheWorkers) {
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.Start(), 1);
  scheduler.RunQueued();
  EXPECT_EQ(scheduler.GetWakeCount(), 0u);
  RecordedRun run(1);
  run.Queue(scheduler, 0, 0);
  scheduler.RunQueued();
  EXPECT_EQ(scheduler.GetWakeCount(), 1u);
  scheduler.Stop();
}

// AddJob returns null before Start and for sizes above kJobDataSize. Exactly kJobDataSize is
// accepted, and the bytes are kept in the job's own storage.
TEST(JobScheduler, OversizedArgumentsAreRefused) {
  JobScheduler scheduler;
  uint8_t data[kJobDataSize + 1] = {};
  EXPECT_EQ(scheduler.AddJob(0, nullptr, data, 1), nullptr);  // not started: no pool
  ASSERT_EQ(scheduler.Start(0), 1);
  EXPECT_EQ(scheduler.AddJob(0, nullptr, data, sizeof(data)), nullptr);
  Job* job = scheduler.AddJob(0, nullptr, data, kJobDataSize);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->data, job->bytes);
  scheduler.RunQueued();  // a job without a callback is simply recycled
  EXPECT_EQ(scheduler.GetTakenCount(), 0);
}

// Start returns 1 only when it actually starts and 0 when already running. Stop does nothing on a
// stopped scheduler. A scheduler can start again after Stop and still run jobs.
TEST(JobScheduler, StartStopTwiceAndRestart) {
  JobScheduler scheduler;
  scheduler.Stop();  // never started: nothing
  EXPECT_TRUE(scheduler.AllWorkersExited());
  ASSERT_EQ(scheduler.Start(), 1);
  EXPECT_EQ(scheduler.Start(), 0);
  EXPECT_EQ(scheduler.GetWorkerCount(), 2);
  scheduler.Stop();
  EXPECT_FALSE(scheduler.IsStarted());
  scheduler.Stop();
  ASSERT_EQ(scheduler.Start(), 1);
  RecordedRun run(3);
  for (size_t i = 0; i < 3; ++i) run.Queue(scheduler, i, 0);
  scheduler.RunQueued();
  for (int32_t finished : run.finished) EXPECT_GE(finished, 0);
  scheduler.Stop();
}

TEST(JobScheduler, StopReachesWorkersThatAreNotWaitingYet) {
  // Stopping right after the start, or right after a run while the workers may still be in
  // their job loop, must not lose the stop request and hang.
  for (int round = 0; round < 200; ++round) {
    JobScheduler scheduler;
    ASSERT_EQ(scheduler.Start(), 1);
    // Odd rounds stop right after a run with two key groups, even rounds right after Start.
    if (round % 2 == 1) {
      RecordedRun run(4);
      for (size_t i = 0; i < 4; ++i) run.Queue(scheduler, i, static_cast<int32_t>(i % 2));
      scheduler.RunQueued();
    }
    scheduler.Stop();
    EXPECT_TRUE(scheduler.AllWorkersExited());
  }
}

namespace {

// Three jobs of one group that each wait until all three are running at once: only the caller
// and both workers together can finish the group without a timeout, since a thread that holds a
// waiting job takes no other.
struct Rendezvous {
  // arrived hands each job a distinct slot, 0 to 2, in ranOn.
  std::atomic<int32_t> arrived{0};
  std::atomic<int32_t> timedOut{0};
  std::atomic<int32_t> ranOn[3];
};

// Spins until all three jobs have arrived or three seconds pass. A timeout means fewer than three
// threads held the group at the same time.
void MeetJob(Job* job) {
  Rendezvous* meeting;
  std::memcpy(&meeting, job->data, sizeof(meeting));
  const int32_t index = meeting->arrived.fetch_add(1);
  meeting->ranOn[index] = job->workerIndex;
  const auto start = std::chrono::steady_clock::now();
  while (meeting->arrived.load() < 3) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
      meeting->timedOut.fetch_add(1);
      return;
    }
    std::this_thread::yield();
  }
}

}  // namespace

// Five runs of the three-job rendezvous. Each must finish without a timeout, with one job on the
// caller and one on each worker. Each run counts one wake, five in all.
TEST(JobScheduler, EveryRunWakesBothWorkersAndTheyTakeJobs) {
  JobScheduler scheduler;
  ASSERT_EQ(scheduler.Start(), 1);
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    // Let both workers return to their wait, so the pulse has two waiters to release.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Rendezvous meeting;
    Rendezvous* pointer = &meeting;
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(scheduler.AddJob(7, MeetJob, &pointer, sizeof(pointer)), nullptr);
    }
    scheduler.RunQueued();
    EXPECT_EQ(meeting.arrived.load(), 3);
    EXPECT_EQ(meeting.timedOut.load(), 0);
    int32_t seen[3] = {0, 0, 0};  // the caller (-1), worker 0, worker 1
    for (auto& worker : meeting.ranOn) {
      const int32_t index = worker.load();
      ASSERT_TRUE(index >= -1 && index <= 1) << index;
      // index + 1 maps -1, 0 and 1 to slots 0, 1 and 2.
      ++seen[index + 1];
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 1);
  }
  EXPECT_EQ(scheduler.GetWakeCount(), 5u);
  scheduler.Stop();
}
