// The dynamics chains of two sample fighters (ponytail and belt tails, ponytail and scarf ends)
// for one frame: each fighter's chains step once on its posed model, pushed by a gusty breeze
// and a blast of the stage's force pool, while the fighters sway, walk and turn. Only the steps
// are timed; posing the models is not. Reports the median and the worst frame besides the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdParticle.h"
#include "battle/stage/StageForcePool.h"
#include "graphics/model/ModelInstance.h"
#include "io/EmbContainer.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CharacterDynamicsContent.h"
#include "bench/QuietRecordingDevice.h"

namespace {

StageForcePool* gForces = nullptr;

void PoolForce(ScdParticle* particle) {
  Vec4 push;
  gForces->ComputeForce(kForceGroupChara, particle->position, &push);
  particle->force.x += push.x;
  particle->force.y += push.y;
  particle->force.z += push.z;
}

struct Fighter {
  datagen::Bytes costume;
  datagen::Bytes dynamics;
  ModelInstance* model = nullptr;
  ScdChains* chains = nullptr;
};

// The model's nodes at their bind places under a root that walks, sways and turns.
void Pose(Fighter& f, int32_t frame, float side) {
  for (int32_t i = 0; i < f.model->NodeCount(); ++i) f.model->Channels()[i].flags = 0;
  f.model->EvaluateNodes();
  const float t = static_cast<float>(frame) / 60.0f;
  const float yaw = 0.6f * std::sin(t * 2.1f);
  Mat44& root = f.model->Root();
  Mat44Identity(root);
  root.m[0][0] = root.m[2][2] = std::cos(yaw);
  root.m[0][2] = -std::sin(yaw);
  root.m[2][0] = std::sin(yaw);
  root.m[3][0] = side * (1.5f - 0.8f * std::sin(t * 1.3f));
  root.m[3][1] = std::max(0.0f, 0.6f * std::sin(t * 3.0f));
  Mat44Inverse(f.model->SecondRoot(), root);
}

void BM_DynamicsTwoFighters(benchmark::State& state) {
  UseQuietRecordingDevice();
  StageForcePool forces;
  gForces = &forces;
  forces.Seed(4321);
  StageForce* breeze = forces.Create();
  breeze->type = kForceDirectional;
  breeze->groupMask = kForceGroupChara;
  breeze->direction = Vec4{1.0f, 0.0f, 0.3f, 0.0f};
  breeze->magnitude = 0.6f;
  breeze->fluctuation = 0.5f;
  StageForce* blast = forces.Create();
  blast->type = kForceSpherical;
  blast->groupMask = kForceGroupChara;
  blast->position = Vec4{7.2f, 1.0f, 0.0f, 1.0f};
  blast->magnitude = 60.0f;
  blast->attenuation = kForceAttnLinear;
  blast->attenuationValues[0] = 2.0f;
  blast->attenuationValues[1] = 9.0f;

  Fighter fighters[2];
  const int32_t ids[2] = {3, 5};
  for (int32_t p = 0; p < 2; ++p) {
    Fighter& f = fighters[p];
    f.costume = datagen::BuildCharacterCostume(ids[p], p);
    const EmbContainer file(f.costume.data(), static_cast<uint32_t>(f.costume.size()));
    f.model = ModelInstance::Create(file.ItemData(0), file.ItemSize(0));
    f.dynamics = datagen::BuildDynamicsBlock(datagen::RosterLook(ids[p]), p);
    if (f.model == nullptr) {
      state.SkipWithError("no model");
      return;
    }
    f.chains = new ScdChains(f.dynamics.data(), static_cast<uint32_t>(f.dynamics.size()), f.model);
    f.chains->SetForceCallback(&PoolForce);
    Pose(f, 0, p == 0 ? -1.0f : 1.0f);
    f.chains->Reset();
  }
  std::vector<double> frames;
  frames.reserve(4000);
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    forces.UpdateWithStep(1.0f);
    for (int32_t p = 0; p < 2; ++p) Pose(fighters[p], frame, p == 0 ? -1.0f : 1.0f);
    const auto begin = std::chrono::steady_clock::now();
    for (Fighter& f : fighters) f.chains->Step(kFixedOne);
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
  for (Fighter& f : fighters) {
    delete f.chains;
    f.model->Delete();
  }
  gForces = nullptr;
}
BENCHMARK(BM_DynamicsTwoFighters)
    ->Name("DYNAMICS TWO FIGHTERS")
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
