// 2000 live particles in the game's pools (two effects, each a point group holding 999 textured
// billboards under a drift modifier, plus the groups' own points): one update of both effects and
// the vertex build of both emitters per frame, as the effects module runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "battle/vfx/particle/ParticleDraw.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "tools/datagen/EmeWriter.h"

namespace {

std::vector<uint8_t> CrowdOfBillboards() {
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
  group.group.limit = 999;
  group.group.emissionsPerFrame = 200;
  group.group.distanceRange = 2.0f;
  group.group.speedMin = 0.1f;
  group.group.speedRange = 0.5f;
  group.children = {billboard};
  datagen::EmeSpec spec;
  spec.records = {group};
  return datagen::WriteEme(spec);
}

void BM_Particles2000UpdateAndVertices(benchmark::State& state) {
  ParticleEngine engine;
  void* block = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~static_cast<uint64_t>(63));
  engine.SetupPools(&kGameParticlePools, block);
  const std::vector<uint8_t> data = CrowdOfBillboards();
  ParticleEffect* effects[2] = {
      engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(data.data())),
      engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(data.data()))};
  for (int i = 0; i < 10; ++i) {
    for (ParticleEffect* e : effects) engine.UpdateEffect(e);
  }
  if (engine.LiveCount(3) != 2000) state.SkipWithError("the pools do not hold 2000 particles");
  Mat44 world, view, projection;
  Mat44Identity(world);
  Mat44LookAtLH(view, Vec4{0, 1, -5, 1}, Vec4{0, 1, 0, 1}, Vec4{0, 1, 0, 0});
  Mat44PerspectiveFovLH(projection, 0.785f, 16.0f / 9.0f, 0.1f, 100.0f);
  const ParticleView camera = ParticleDraw::ViewOf(world, view, projection);
  std::vector<uint8_t> vertices(2000 * 6 * 24);
  for (auto _ : state) {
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
  state.counters["particles"] = engine.LiveCount(3);
  engine.ReleasePools();
  std::free(block);
}
BENCHMARK(BM_Particles2000UpdateAndVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
