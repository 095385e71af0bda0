// The per-frame cost of the script host and the cost of a new task: one Update of 64 tasks that
// yield every frame, and a spawn (a Lua state with the stage's standard libraries) with its
// removal. States live in a private heap laid out as the game's.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptHost.h"

namespace {

Heap& BenchHeap() {
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{0x0F000000, 1u << 17, 0, 0, nullptr};
    made->Configure(&config);
    return made;
  }();
  return *heap;
}

constexpr char kLoop[] = "local n = 0 while true do n = n + 1 coroutine.yield() end";

void BM_ScriptUpdate64(benchmark::State& state) {
  SetScriptHeap(&BenchHeap());
  ScriptHost* host = ScriptHost::Create();
  host->SetLibraryMask(kScriptLibBase);
  for (int i = 0; i < kScriptTaskCapacity; ++i) {
    uint32_t handle = 0;
    host->Spawn(&handle, "loop", 1, 1);
    ScriptHost::LoadScript(handle, kLoop, std::strlen(kLoop));
  }
  for (auto _ : state) host->Update();
  state.SetItemsProcessed(state.iterations() * kScriptTaskCapacity);
  ScriptHost::Destroy(host);
  SetScriptHeap(nullptr);
}
BENCHMARK(BM_ScriptUpdate64);

void BM_ScriptSpawnAndKill(benchmark::State& state) {
  SetScriptHeap(&BenchHeap());
  ScriptHost* host = ScriptHost::Create();
  host->SetLibraryMask(0x1F);  // base, package, string, table, math: the stage's mask
  size_t blocks = 0;
  for (auto _ : state) {
    const uint32_t before = BenchHeap().GetLiveCount();
    uint32_t handle = 0;
    host->Spawn(&handle, "task", 1, 1);
    blocks = BenchHeap().GetLiveCount() - before;
    host->Kill(handle);
  }
  state.counters["heap blocks per task"] = static_cast<double>(blocks);
  ScriptHost::Destroy(host);
  SetScriptHeap(nullptr);
}
BENCHMARK(BM_ScriptSpawnAndKill);

}  // namespace
