// Reads arbitrary bytes as a "#EME" particle effect: the load check, then a spawn of what it
// accepted, placement, mirroring, sixty updates with lag and a vertex build of every drawn
// emitter, and the sweep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/vfx/particle/ParticleDraw.h"
#include "battle/vfx/particle/ParticleEngine.h"

namespace {

ParticleEngine& Engine() {
  static ParticleEngine engine;
  static void* block = nullptr;
  if (block == nullptr) {
    const ParticlePoolConfig pools = {16, 128, 128, 512};
    block = std::aligned_alloc(64, (ParticleEngine::BlockSize(pools) + 63) & ~static_cast<uint64_t>(63));
    engine.SetupPools(&pools, block);
  }
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Blocks sit 16-byte aligned in their containers; the copy keeps that.
  auto* copy = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 16) & ~static_cast<size_t>(15)));
  std::memcpy(copy, data, size);
  if (CheckParticleData(copy, static_cast<uint32_t>(size)) == kOk) {
    ParticleEngine& engine = Engine();
    engine.SetRandomState(0);
    ParticleEffect* effect = engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(copy));
    if (effect != nullptr) {
      const Vec4 at{0.5f, 1.0f, -0.25f, 1.0f};
      const Quat turn{0, 0.38268343f, 0, 0.9238795f};
      const LagParams lag{0.8f, 0.4f, 0.1f, 0.4f};
      const Vec4 moved{0.05f, 0, 0, 0};
      engine.SetEffectRotation(effect, &turn);
      engine.SetEffectPosition(effect, &at);
      engine.MirrorEffect(effect);
      Mat44 identity;
      Mat44Identity(identity);
      const ParticleView view = ParticleDraw::ViewOf(identity, identity, identity);
      std::vector<uint8_t> vertices;
      for (int frame = 0; frame < 60 && effect->state > 0; ++frame) {
        engine.UpdateLagVector(effect, &moved, &lag);
        engine.UpdateEffect(effect);
        if (frame == 30) engine.StopEmission(effect);
        for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
          const ParticleEmitter* e = l->emitter;
          if ((e->record->kind & 0xFF00) != 0x200 || e->record->kind == 0x204) continue;
          vertices.resize(static_cast<size_t>(e->activeCount) * 6 * 36 + 36);
          ParticleDraw::BuildVertices(engine, e, view, e->activeFirst, e->activeCount, vertices.data());
        }
      }
      effect->state = -1;
    }
    engine.Sweep();
  }
  std::free(copy);
  return 0;
}
