// The stage's per-frame update ("STAGE MAIN": scripts, the base object and the object jobs of
// a sample stage with its flags, lamps and crowd, shadow projections, clocks) with the jobs on
// the workers, and the load of a sample stage from a pack already in memory (objects, models,
// materials, textures and both set-up scripts). Goal of the frame: at most 0.2 ms.
#include <benchmark/benchmark.h>

#include "battle/stage/StageManager.h"
#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "tools/datagen/StageContent.h"

namespace {

Heap& StageBenchHeap() {
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{0x0F000000, 1u << 17, 0, 0, nullptr};
    made->Configure(&config);
    return made;
  }();
  return *heap;
}

StageFiles FilesOf(const datagen::Bytes& pack) {
  StageFiles files;
  files.Clear();
  files.pack = pack.data();
  files.packSize = static_cast<int32_t>(pack.size());
  return files;
}

void BM_StageMainFrame(benchmark::State& state) {
  SetScriptHeap(&StageBenchHeap());
  const datagen::Bytes pack = datagen::BuildStagePack(1);
  StageManager stage;
  stage.LoadFiles(FilesOf(pack), 1);
  stage.Start(nullptr);
  for (auto _ : state) stage.Update();
  stage.Stop();
  stage.Unload();
  SetScriptHeap(nullptr);
}
BENCHMARK(BM_StageMainFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StageLoad(benchmark::State& state) {
  SetScriptHeap(&StageBenchHeap());
  const datagen::Bytes pack = datagen::BuildStagePack(1);
  StageManager stage;
  for (auto _ : state) {
    stage.LoadFiles(FilesOf(pack), 1);
    stage.Unload();
  }
  SetScriptHeap(nullptr);
}
BENCHMARK(BM_StageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
