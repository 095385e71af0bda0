// The props of the fighter that carries them (the first costume's claw and mask with its two
// cloth bands) for one frame of the attachment job: the set steps once while the props go round
// their whole life again and again: knocked away from the hand, flying with their spin, lying
// (the bands still settling on the floor) and taken back. Only the set's step is timed. Reports
// the median and the worst frame besides the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "battle/chara/OptionPropSet.h"
#include "graphics/model/ModelInstance.h"
#include "tools/datagen/CharacterProps.h"
#include "bench/QuietRecordingDevice.h"

namespace {

// Frames of one round of a prop's life: 70 flying (the flight lasts about 66), 90 lying, 20 held.
constexpr int32_t kCycle = 180;
constexpr int32_t kTakeBack = 160;

struct PropModel {
  explicit PropModel(datagen::Bytes data) : bytes(std::move(data)) {
    model = ModelInstance::Create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  ~PropModel() {
    if (model != nullptr) model->Delete();
  }
  datagen::Bytes bytes;
  ModelInstance* model = nullptr;
};

void KnockAway(OptionProp* prop, float handX, float spin) {
  Mat44 hand;
  Mat44Identity(hand);
  hand.m[3][0] = handX;
  hand.m[3][1] = 1.2f;
  prop->Release(hand);
  prop->SetFlight(Vec4{handX + 1.5f, 0.0f, -0.55f, 1.0f}, 1.0f, spin, 9.8f);
  prop->SetRequest(kPropRequestKnockAway);
}

void BM_OptionProps(benchmark::State& state) {
  UseQuietRecordingDevice();
  PropModel claw(datagen::BuildClawModel(0));
  PropModel mask(datagen::BuildMaskModel(0));
  if (claw.model == nullptr || mask.model == nullptr) {
    state.SkipWithError("no prop model");
    return;
  }
  const OptionPropDescriptor descriptor = {{{kPropClaw, claw.model}, {kPropMaskWithBands, mask.model}}};
  OptionPropSet* set = BuildOptionPropSet(&descriptor, nullptr, nullptr, nullptr);
  if (set == nullptr || set->GetProp(0) == nullptr || set->GetProp(1) == nullptr) {
    state.SkipWithError("no prop set");
    return;
  }
  std::vector<double> frames;
  frames.reserve(6000);
  int32_t frame = 0;
  for (auto _ : state) {
    const int32_t phase = frame % kCycle;
    if (phase == 0) {
      KnockAway(set->GetProp(0), -1.5f, 7.0f);
      KnockAway(set->GetProp(1), -1.5f, 1.0f);
    } else if (phase == kTakeBack) {
      set->GetProp(0)->SetRequest(kPropRequestTakeBack);
      set->GetProp(1)->SetRequest(kPropRequestTakeBack);
    }
    ++frame;
    const auto begin = std::chrono::steady_clock::now();
    set->Step(kFixedOne);
    const auto end = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
    state.counters["worst_ms"] = frames.back();
  }
  FreeOptionPropSet(&set);
}
BENCHMARK(BM_OptionProps)
    ->Name("OPTION PROPS FRAME")
    ->Iterations(5400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
