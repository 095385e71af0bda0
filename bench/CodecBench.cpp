// Inflating a 16 MiB "#EMZ" file through the memory codec beside raw zlib inflate of the same
// stream. Both take a fresh output block per run, as any reader of the data must.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "io/MemoryCodec.h"
#include "tools/datagen/CompressWriters.h"

namespace {

constexpr size_t kDataSize = 16u << 20;

// Game-like data: runs of repeated records with some noise, compressing to about a third.
const datagen::Bytes& Emz() {
  static const datagen::Bytes emz = [] {
    std::mt19937 random(5);
    datagen::Bytes data(kDataSize);
    for (size_t i = 0; i < kDataSize; ++i) {
      data[i] = (i % 64 < 40) ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(random() % 16);
    }
    return datagen::WriteEmz(data, 6);
  }();
  return emz;
}

void CodecInflate(benchmark::State& state) {
  const datagen::Bytes& emz = Emz();
  for (auto _ : state) {
    MemoryCodec* codec = MemoryCodec::Create();
    if (codec->Decompress(emz.data(), static_cast<uint32_t>(emz.size()), 0) != kOk) {
      state.SkipWithError("decompression failed");
    }
    benchmark::DoNotOptimize(codec->GetOutput());
    codec->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(CodecInflate)->Unit(benchmark::kMillisecond);

void RawZlibInflate(benchmark::State& state) {
  const datagen::Bytes& emz = Emz();
  for (auto _ : state) {
    void* out = std::malloc(kDataSize);
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = const_cast<Bytef*>(emz.data() + 16);
    stream.avail_in = static_cast<uInt>(emz.size() - 16);
    stream.next_out = static_cast<Bytef*>(out);
    stream.avail_out = kDataSize;
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&stream);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(RawZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
