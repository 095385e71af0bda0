// The game's heap beside the system allocator, on the same allocation patterns: single
// allocate/release pairs, and churn over a window of live blocks of mixed sizes, which leaves
// many free blocks scattered between the blocks in use for first fit to choose from.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/Heap.h"

namespace {

struct HeapArena {
  HeapArena() {
    const HeapConfig config{64u << 20, 32768, 0, 0, nullptr};
    heap.Configure(&config);
  }
  Heap heap;
};

struct MallocPair {
  static void* Take(size_t size) { return std::malloc(size); }
  static void Give(void* block) { std::free(block); }
};

// A pair of one size, the common case of a short-lived object.
void BM_HeapPair(benchmark::State& state) {
  HeapArena arena;
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = arena.heap.AllocTagged(nullptr, -1, size);
    benchmark::DoNotOptimize(block);
    arena.heap.FreePointer(block);
  }
}
BENCHMARK(BM_HeapPair)->Arg(64)->Arg(1024)->Arg(65536);

void BM_MallocPair(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = MallocPair::Take(size);
    benchmark::DoNotOptimize(block);
    MallocPair::Give(block);
  }
}
BENCHMARK(BM_MallocPair)->Arg(64)->Arg(1024)->Arg(65536);

// The loader's transfer buffers: last fit from the top, freed by handle.
void BM_HeapLastFitPair(benchmark::State& state) {
  HeapArena arena;
  for (auto _ : state) {
    HeapHandle* handle = arena.heap.Allocate(1u << 20, kHeapLastFit, nullptr, -1);
    benchmark::DoNotOptimize(handle);
    arena.heap.FreeByHandle(handle);
  }
}
BENCHMARK(BM_HeapLastFitPair);

// Sizes 16..4096 bytes from the game's own generator, so both allocators see the same sequence.
struct Churn {
  explicit Churn(size_t liveBlocks) : blocks(liveBlocks, nullptr) {}
  uint32_t Next() {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  }
  std::vector<void*> blocks;
  uint32_t seed = 12345;
};

template <typename Take, typename Give>
void RunChurn(benchmark::State& state, Take take, Give give) {
  Churn churn(static_cast<size_t>(state.range(0)));
  for (void*& block : churn.blocks) block = take(16 + churn.Next() % 4081);
  for (auto _ : state) {
    const uint32_t r = churn.Next();
    void*& block = churn.blocks[(r >> 8) % churn.blocks.size()];
    give(block);
    block = take(16 + r % 4081);
    benchmark::DoNotOptimize(block);
  }
  for (void* block : churn.blocks) give(block);
}

void BM_HeapChurn(benchmark::State& state) {
  HeapArena arena;
  Heap& heap = arena.heap;
  RunChurn(
      state, [&heap](size_t size) { return heap.AllocTagged(nullptr, -1, size); },
      [&heap](void* block) { heap.FreePointer(block); });
}
BENCHMARK(BM_HeapChurn)->Arg(64)->Arg(1024)->Arg(8192);

void BM_MallocChurn(benchmark::State& state) {
  RunChurn(state, MallocPair::Take, MallocPair::Give);
}
BENCHMARK(BM_MallocChurn)->Arg(64)->Arg(1024)->Arg(8192);

}  // namespace
