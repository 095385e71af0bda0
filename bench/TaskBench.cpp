// One frame of a full task list, and one key group of jobs shared by the two workers and the
// calling thread: the per-frame costs of the cooperative task system and the job scheduler.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/JobScheduler.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"

namespace {

void CountTask(TaskHandle* handle) { ++*static_cast<uint32_t*>(handle->task->data); }

void BM_TaskListFrame256(benchmark::State& state) {
  TaskListDesc desc = kDefaultTaskListDesc;
  TaskList* list = TaskManager::Instance().CreateTaskList(&desc);
  static TaskHandle handles[256];
  for (int i = 0; i < 256; ++i) {
    // Keys in reverse so that the list keeps them sorted, as registrations from many owners do.
    list->AddTask(&handles[i], static_cast<uint32_t>((256 - i) << 8), 4, 1);
    list->SetTaskCallback(&handles[i], CountTask);
  }
  for (auto _ : state) list->Run();
  state.SetItemsProcessed(state.iterations() * 256);
  TaskManager::Instance().DestroyTaskList(list);
}
BENCHMARK(BM_TaskListFrame256);

void SpinJob(Job* job) {
  float* value = reinterpret_cast<float*>(job->data);
  for (int i = 0; i < 200; ++i) *value = std::sqrt(*value + 1.0f);
}

void BM_JobsOneKey64(benchmark::State& state) {
  JobScheduler& scheduler = JobScheduler::Instance();
  scheduler.Start();
  const float seed = 2.0f;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) scheduler.AddJob(1, SpinJob, &seed, sizeof(seed));
    scheduler.RunQueued();
  }
  state.SetItemsProcessed(state.iterations() * 64);
  scheduler.Stop();
}
BENCHMARK(BM_JobsOneKey64)->UseRealTime();

}  // namespace
