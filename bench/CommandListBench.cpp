// Recording, sorting and playing a list laid out like a render context's, with the number of runs
// as the argument, so that the cost per run can be read at each size: recording (the runs' words
// and End, which sorts), the sort alone (of the keys as recorded) and playback. Up to 4095 runs
// the list has a context's capacity (4096 entries, one of them the run Begin opens); the larger
// count gets a list big enough for it. Counter per_run: the timed step's processor time per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCommandWriter.h"
#include "platform/video/RecordingDevice.h"

namespace {

constexpr uint32_t kContextWords = 524288;
constexpr uint32_t kContextEntries = 4096;
constexpr uint32_t kMaxWordsPerRun = 64;

class ContextList {
 public:
  explicit ContextList(uint32_t runs)
      : runs_(runs),
        words_(std::max(kContextWords, (runs + 1) * kMaxWordsPerRun)),
        entries_(std::max(kContextEntries, runs + 1)),
        buffer_(std::aligned_alloc(64, RenderCommandList::BufferBytes(words_, entries_))),
        keys_(runs) {
    list.Init(buffer_, words_, entries_);
    writer.stateBlock = &state;
    writer.list = &list;
    std::mt19937 random(1);
    for (uint32_t& key : keys_) key = random();
  }
  ~ContextList() { std::free(buffer_); }

  void Record() {
    RecordRuns();
    writer.End();
  }

  // Begin and the runs, unsorted: each a model-like run of shaders, textures, a few constants
  // and an indexed draw, with state that repeats between runs so the player's filters have work.
  void RecordRuns() {
    list.Rewind();
    writer.Begin();
    const float registers[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < runs_; ++i) {
      writer.SetCurrentKey(keys_[i]);
      writer.BeginRun();
      writer.SetBlendState(i % 3 == 0 ? kBlendAlpha : kBlendOff);
      writer.SetVertexDeclaration(3 + i % 2);
      writer.SetVertexShader(10 + i % 4);
      writer.SetPixelShader(20 + i % 4);
      writer.SetTexture(0, 100 + i % 16);
      writer.SetVertexShaderConstantF(0, registers, 4);
      writer.SetStreamSource(0, 0, 32, 200 + i % 8);
      writer.SetIndices(300 + i % 8);
      writer.DrawIndexedPrimitive(4, 64, 0, 128, 0);
    }
  }

  uint32_t Runs() const { return runs_; }

  RenderCommandList list;
  RenderWriterState state;
  RenderCommandWriter writer;

 private:
  uint32_t runs_;
  uint32_t words_;
  uint32_t entries_;
  void* buffer_;
  std::vector<uint32_t> keys_;
};

void CountPerRun(benchmark::State& state, uint32_t runs) {
  state.SetItemsProcessed(state.iterations() * runs);
  state.counters["per_run"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * runs,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecordContextList(benchmark::State& state) {
  ContextList context(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    context.Record();
    benchmark::DoNotOptimize(context.list.Cursor());
  }
  CountPerRun(state, context.Runs());
}
BENCHMARK(BM_RecordContextList)
    ->Arg(1023)
    ->Arg(2047)
    ->Arg(4095)
    ->Arg(16383)
    ->Unit(benchmark::kMicrosecond);

void BM_SortContextList(benchmark::State& state) {
  ContextList context(static_cast<uint32_t>(state.range(0)));
  context.RecordRuns();
  std::vector<RenderSortEntry> unsorted(context.list.Entries(),
                                        context.list.Entries() + context.list.EntryCount());
  auto* entries = const_cast<RenderSortEntry*>(context.list.Entries());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(unsorted.begin(), unsorted.end(), entries);
    state.ResumeTiming();
    context.list.Sort();
    benchmark::DoNotOptimize(entries[0]);
  }
  CountPerRun(state, context.Runs());
}
BENCHMARK(BM_SortContextList)
    ->Arg(1023)
    ->Arg(2047)
    ->Arg(4095)
    ->Arg(16383)
    ->Unit(benchmark::kMicrosecond);

// Second argument 1: the device logs every call; 0: bindings only, so the figure is the player's.
void BM_PlayContextListToRecordingDevice(benchmark::State& state) {
  ContextList context(static_cast<uint32_t>(state.range(0)));
  platform::RecordingDevice device;
  device.logCalls = state.range(1) != 0;
  RenderCommandPlayer player;
  player.SetDevice(&device);
  size_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.Record();
    device.ClearLog();
    state.ResumeTiming();
    player.Play(context.list);
    calls = device.Calls().size();
  }
  if (device.logCalls) state.counters["device_calls"] = static_cast<double>(calls);
  CountPerRun(state, context.Runs());
}
BENCHMARK(BM_PlayContextListToRecordingDevice)
    ->ArgsProduct({{1023, 2047, 4095}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
