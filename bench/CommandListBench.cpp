// Recording, sorting and playing a render context's list of 4096 runs.
#include <benchmark/benchmark.h>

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
constexpr uint32_t kRuns = 4095;  // plus the run Begin opens

class ContextList {
 public:
  ContextList()
      : buffer_(std::aligned_alloc(
            64, RenderCommandList::BufferBytes(kContextWords, kContextEntries))) {
    list.Init(buffer_, kContextWords, kContextEntries);
    writer.stateBlock = &state;
    writer.list = &list;
    std::mt19937 random(1);
    for (uint32_t& key : keys_) key = random();
  }
  ~ContextList() { std::free(buffer_); }

  // A model-like run: shaders, textures, a few constants and an indexed draw, with state that
  // repeats between runs so the player's filters have work to do.
  void Record() {
    list.Rewind();
    writer.Begin();
    const float registers[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < kRuns; ++i) {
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
    writer.End();
  }

  RenderCommandList list;
  RenderWriterState state;
  RenderCommandWriter writer;

 private:
  void* buffer_;
  uint32_t keys_[kRuns];
};

void BM_RecordContextList(benchmark::State& state) {
  ContextList context;
  for (auto _ : state) {
    context.Record();
    benchmark::DoNotOptimize(context.list.Cursor());
  }
  state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_RecordContextList)->Unit(benchmark::kMicrosecond);

void BM_SortContextList(benchmark::State& state) {
  ContextList context;
  context.Record();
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
  state.SetItemsProcessed(state.iterations() * context.list.EntryCount());
}
BENCHMARK(BM_SortContextList)->Unit(benchmark::kMicrosecond);

void BM_PlayContextListToRecordingDevice(benchmark::State& state) {
  ContextList context;
  platform::RecordingDevice device;
  device.logCalls = state.range(0) != 0;  // 0: bindings only, so the figure is the player's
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
  state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_PlayContextListToRecordingDevice)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
