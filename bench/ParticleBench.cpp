// Live particles in the game's pools, their number the first benchmark's argument (two effects,
// each a point group holding textured billboards under a drift modifier, plus the groups' own
// points): one update of both effects and the vertex build of both emitters per frame, as the
// effects module runs them. The second benchmark adds trails to 2000 particles, their number its
// argument (the sample fist streak, emitting for the whole run), following limbs that swing in
// circles: their points recorded, aged and turned into strips every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/particle/ParticleDraw.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "graphics/view/Camera.h"
#include "tools/datagen/BtrWriter.h"
#include "tools/datagen/EmeWriter.h"
#include "tools/datagen/VfxContent.h"

namespace {

// An effect whose group holds `limit` billboards once it has emitted for a few frames.
std::vector<uint8_t> CrowdOfBillboards(int32_t limit) {
  datagen::EmeRecordSpec drift;
  drift.kind = 0x301;
  drift.flags = 0x2;
  drift.offset[1] = 1.0f;
  drift.rotation[0] = 0.2f;
  datagen::EmeRecordSpec billboard;
  billboard.kind = 0x200;
  billboard.flags = 0x1 | 0x1000 | 0x2000000;
  billboard.particle.life = 1.0e6f;
  billboard.particle.sizeMin = 0.1f;
  billboard.particle.sizeRange = 0.05f;
  billboard.particle.widthDeath = billboard.particle.heightDeath = 2.0f;
  billboard.particle.layers = {datagen::EmeLayerSpec{}};
  billboard.children = {drift};
  datagen::EmeRecordSpec group;
  group.kind = 0x100;
  group.group.limit = limit;
  group.group.emissionsPerFrame = 200;
  group.group.distanceRange = 2.0f;
  group.group.speedMin = 0.1f;
  group.group.speedRange = 0.5f;
  group.children = {billboard};
  datagen::EmeSpec spec;
  spec.records = {group};
  return datagen::WriteEme(spec);
}

// A limb swinging in a circle: every body point sits on it, a little apart by index.
class SwingingLimb : public BattleEntity {
 public:
  int32_t GetKind() override { return 0; }
  int32_t GetPlayerIndex() override { return 0; }
  const Vec4* GetPointPosition(int32_t i) override {
    const float a = angle + 0.05f * static_cast<float>(i);
    point_ = Vec4{centre.x + 0.6f * std::cos(a), centre.y + 0.6f * std::sin(a), centre.z, 1};
    return &point_;
  }
  int32_t GetMirroredPartIndex(int32_t part) override { return part; }
  int32_t IsMirrored() override { return 0; }
  Vec4 centre{0, 1, 0, 1};
  float angle = 0;

 private:
  Vec4 point_{};
};

// Two effects with `particles` live particles between them (each group's point counts as one).
struct ParticleCrowd {
  explicit ParticleCrowd(int32_t particles)
      : wanted(particles), data(CrowdOfBillboards(particles / 2 - 1)) {}

  int32_t wanted;
  ParticleEngine engine;
  void* block = nullptr;
  std::vector<uint8_t> data;
  ParticleEffect* effects[2] = {};
  ParticleView camera{};
  std::vector<uint8_t> vertices = std::vector<uint8_t>(static_cast<size_t>(kGameParticlePools.particles) * 6 * 24);

  bool Start() {
    block = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~static_cast<uint64_t>(63));
    engine.SetupPools(&kGameParticlePools, block);
    for (ParticleEffect*& e : effects) e = engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(data.data()));
    // The groups emit 200 a frame until they are full.
    for (int i = 0; i < wanted / 400 + 2; ++i) {
      for (ParticleEffect* e : effects) engine.UpdateEffect(e);
    }
    Mat44 world, view, projection;
    Mat44Identity(world);
    Mat44LookAtLH(view, Vec4{0, 1, -5, 1}, Vec4{0, 1, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(projection, 0.785f, 16.0f / 9.0f, 0.1f, 100.0f);
    camera = ParticleDraw::ViewOf(world, view, projection);
    return engine.LiveCount(3) == wanted;
  }
  void Frame() {
    uint8_t* out = vertices.data();
    for (ParticleEffect* e : effects) {
      engine.UpdateEffect(e);
      const ParticleEmitter* particles = e->lastLink->emitter;
      const int32_t n = ParticleDraw::BuildVertices(engine, particles, camera, particles->activeFirst,
                                                    particles->activeCount, out);
      out += static_cast<size_t>(n) * 6 * 24;
    }
    benchmark::DoNotOptimize(vertices.data());
  }
  ~ParticleCrowd() {
    engine.ReleasePools();
    std::free(block);
  }
};

void BM_Particles2000AndTrailsUpdateAndVertices(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  ParticleCrowd crowd(2000);
  if (!crowd.Start()) state.SkipWithError("the pools do not hold 2000 particles");
  datagen::BtrItemSpec streak = datagen::StrikeStreak(15, 13);
  streak.duration = 1.0e6f;  // emitting for the whole run
  const std::vector<uint8_t> trail = datagen::WriteBtr({streak});
  TrailGenerator generator;
  generator.frameStepOf = [](BattleEntity*) { return 1.0f; };
  Camera* camera = new Camera;
  camera->eye = Vec4{0, 1, -5, 1};
  camera->interest = Vec4{0, 1, 0, 1};
  std::vector<SwingingLimb> limbs(count);
  std::vector<TrailInstance*> trails(count);
  for (int i = 0; i < count; ++i) {
    limbs[i].centre = Vec4{-1.75f + 3.5f * static_cast<float>(i) / static_cast<float>(count), 1, 0, 1};
    trails[i] = generator.CreateInstance(reinterpret_cast<const TrailHeader*>(trail.data()), &limbs[i], 0);
  }
  const bool made = std::find(trails.begin(), trails.end(), nullptr) == trails.end();
  if (!made) state.SkipWithError("a trail was not created");
  const auto swing = [&] {
    for (int i = 0; i < count; ++i) {
      limbs[i].angle += 0.2f;
      generator.Update(trails[i], 1.0f, camera);
    }
  };
  if (made) {
    for (int i = 0; i < 20; ++i) swing();
  }
  int32_t points = 0;
  for (TrailInstance* t : trails) points += t != nullptr ? t->segments[0].count : 0;
  for (auto _ : state) {
    if (!made) break;
    crowd.Frame();
    swing();
    benchmark::DoNotOptimize(trails[count - 1]->segments[0].vertices);
  }
  state.counters["particles"] = crowd.engine.LiveCount(3);
  state.counters["trail points"] = points;
  for (TrailInstance* t : trails) {
    if (t != nullptr) generator.ReleaseInstance(t);
  }
  camera->Delete();
}
BENCHMARK(BM_Particles2000AndTrailsUpdateAndVertices)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ParticlesUpdateAndVertices(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  ParticleCrowd crowd(count);
  if (!crowd.Start()) state.SkipWithError("the pools do not hold the particles asked for");
  for (auto _ : state) crowd.Frame();
  state.counters["particles"] = crowd.engine.LiveCount(3);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParticlesUpdateAndVertices)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
