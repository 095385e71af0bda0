// ADX decoding of a stereo 48 kHz stream, in multiples of real time per core, and one 16 ms
// pass of the software renderer (768 frames) with 32 voices playing looped ADX tones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/CriSrBasic.h"
#include "sound/AdxDecoder.h"
#include "sound/CueSheet.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CueSheetWriter.h"

namespace {

// Builds one second of stereo ADX once and decodes it in every iteration with a new decoder;
// separately, it builds a whole audio stack on an 8 MB work area and times only the renderer's
// Render calls. The stack is a heap, stream buffers, a software renderer, an object, a cue sheet
// of 32 looped tones and 32 started players. All setup happens before the timed loop and is torn
// down after it, so only the decode or the mix pass is measured. kRate is both the tones' sample
// rate and the renderer's output rate.
constexpr uint32_t kRate = 48000;

const datagen::Bytes& StereoSecond() {
  // Built once per process and shared by every run: 1 s tones of 440 Hz left and 660 Hz right at
  // kRate, encoded with default options, so the stream does not loop.
  static const datagen::Bytes adx = [] {
    const std::vector<float> left = datagen::MakeTone(440.0f, 1.0f, 0.5f, kRate);
    const std::vector<float> right = datagen::MakeTone(660.0f, 1.0f, 0.5f, kRate);
    return datagen::EncodeAdx({left, right}, {});
  }();
  return adx;
}

void AdxDecodeStereo48k(benchmark::State& state) {
  const datagen::Bytes& adx = StereoSecond();
  AdxHeaderInfo info;
  AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), &info);
  // DecodeFrames is given left.size() as its output capacity, so each buffer leaves 32 samples of
  // room beyond the stream's length.
  std::vector<float> left(info.totalSamples + 32);
  std::vector<float> right(info.totalSamples + 32);
  float* out[2] = {left.data(), right.data()};
  for (auto _ : state) {
    // A new decoder in each iteration, reset and given the header's cutoff and rate, so every run
    // starts with empty history and decodes the same second from its first frame.
    AdxDecoder decoder;
    decoder.Reset();
    decoder.SetChannelCount(2);
    decoder.SetCoefficients(info.cutoff, info.sampleRate);
    uint32_t used = 0;
    const uint32_t samples = AdxDecoder::DecodeFrames(
        &decoder, info.totalSamples, adx.data() + info.dataOffset,
        static_cast<uint32_t>(adx.size() - info.dataOffset), &used, 2, out,
        static_cast<uint32_t>(left.size()));
    // The decoded samples are never read, so DoNotOptimize on the count and ClobberMemory keep the
    // decode from being dropped.
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  // One second of audio per run: the rate is the multiple of real time.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * info.totalSamples);
}
BENCHMARK(AdxDecodeStereo48k)->Unit(benchmark::kMillisecond);

void Mix32VoicesPer16msPass(benchmark::State& state) {
  // Static, so the 8 MB work area is allocated once across repetitions; the heap on it is created
  // anew each run and destroyed at the end.
  static std::vector<uint8_t> work(8u << 20);
  platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  platform::CriStreamBuffers::Create(heap, 0x87000);
  platform::CriSrBasic* renderer = platform::CriSrBasic::Create(heap, kRate, 128, 100, 2);
  int32_t error = 0;
  platform::CriAuObject* object = platform::CriAuObject::Create(heap, renderer, "BENCH", 16, error);

  datagen::CueSheetWriter writer;
  datagen::AdxEncodeOptions loop;
  loop.loop = true;
  loop.loopStart = 0;
  // loopEnd 48000 is one second at kRate, so each voice loops instead of ending and all 32 keep
  // playing through the timed loop.
  loop.loopEnd = 48000;
  for (uint32_t i = 0; i < 32; ++i) {
    const std::string name = "tone" + std::to_string(i);
    // Tone i is 200 + 20i Hz, e.g. 200 Hz for voice 0 and 820 Hz for voice 31, with the same
    // samples on both channels.
    const std::vector<float> tone = datagen::MakeTone(200.0f + 20.0f * i, 1.0f, 0.05f, kRate);
    // Cue id i, its synth and its element all carry the name toneN, which is the id SetCueById
    // uses below to start player i.
    writer.cues.push_back({name, i, name, "", 0});
    datagen::SynthDef synth;
    synth.name = name;
    synth.element = name;
    writer.synths.push_back(synth);
    writer.elements.push_back({name, datagen::EncodeAdx({tone, tone}, loop), 0, 0, 0, 0, 0});
  }
  const datagen::Bytes csb = writer.Build();
  CueSheet* sheet = CueSheet::Create(heap);
  sheet->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), error);
  object->AttachCueSheet(sheet, error);
  for (uint32_t i = 0; i < 32; ++i) {
    platform::CriAuPlayer* player = object->CreatePlayer(error);
    player->SetCueById(sheet, i, error);
    player->Start(error);
  }
  // 768 samples is 16 ms at 48 kHz (768 / 48000 = 0.016 s), written to each of the 6 channels
  // passed to Render.
  std::vector<std::vector<float>> buffers(6, std::vector<float>(768));
  float* out[6];
  for (int c = 0; c < 6; ++c) out[c] = buffers[c].data();
  for (auto _ : state) {
    renderer->Render(6, out, 768);
    benchmark::ClobberMemory();
  }
  state.counters["voices"] = 32;
  // Teardown runs in reverse of setup: players stopped and the sheet detached before it is
  // destroyed, and the heap destroyed last because everything above lives in it.
  object->StopAll(1, error);
  object->DetachCueSheet(sheet, error);
  sheet->Destroy(error);
  object->Destroy();
  renderer->Destroy();
  platform::CriStreamBuffers::Finalize();
  platform::CriHeap::Destroy(heap);
}
BENCHMARK(Mix32VoicesPer16msPass)->Unit(benchmark::kMicrosecond);

}  // namespace
