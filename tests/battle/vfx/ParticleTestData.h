#pragma once
// Small particle effects for the engine tests, written with the sample-data writer, and an engine
// with its own pools.
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

#include "battle/vfx/particle/ParticleEngine.h"
#include "tools/datagen/EmeWriter.h"

// An engine with pools of the given sizes, frame step 1 (1/60 s) and random state 0.
class TestParticleEngine {
 public:
  explicit TestParticleEngine(ParticlePoolConfig config = {16, 64, 64, 256}) {
    block_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(config) + 63) & ~static_cast<uint64_t>(63));
    engine.SetupPools(&config, block_);
  }
  ~TestParticleEngine() {
    engine.ReleasePools();
    std::free(block_);
  }
  // Checks and starts an effect of data kept alive as long as the engine.
  ParticleEffect* Start(std::vector<uint8_t> bytes) {
    data_.push_back(std::move(bytes));
    const std::vector<uint8_t>& kept = data_.back();
    if (CheckParticleData(kept.data(), static_cast<uint32_t>(kept.size())) != kOk) return nullptr;
    return engine.SpawnEffect(reinterpret_cast<const ParticleEffectHeader*>(kept.data()));
  }
  ParticleEngine engine;

 private:
  void* block_ = nullptr;
  std::list<std::vector<uint8_t>> data_;
};

inline const ParticleEffectHeader* HeaderOf(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const ParticleEffectHeader*>(bytes.data());
}

// A group record with one child record.
inline datagen::EmeRecordSpec GroupOf(uint16_t kind, const datagen::EmeGroupSpec& group, datagen::EmeRecordSpec child) {
  datagen::EmeRecordSpec g;
  g.kind = kind;
  g.group = group;
  g.children = {std::move(child)};
  return g;
}

inline datagen::EmeRecordSpec ParticleOf(uint16_t kind, float life, uint32_t flags = 0) {
  datagen::EmeRecordSpec p;
  p.kind = kind;
  p.flags = flags;
  p.particle.life = life;
  p.particle.sizeMin = 1.0f;
  return p;
}

inline std::vector<uint8_t> EffectOf(std::vector<datagen::EmeRecordSpec> records, uint32_t flags = 0) {
  datagen::EmeSpec spec;
  spec.flags = flags;
  spec.records = std::move(records);
  return datagen::WriteEme(spec);
}

// The particles of an emitter's active list.
inline std::vector<const Particle*> Active(const ParticleEmitter* e) {
  std::vector<const Particle*> out;
  for (const Particle* p = e->activeFirst; p != nullptr; p = p->next) out.push_back(p);
  return out;
}

// The emitters of an effect in link order.
inline std::vector<ParticleEmitter*> Emitters(const ParticleEffect* effect) {
  std::vector<ParticleEmitter*> out;
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) out.push_back(l->emitter);
  return out;
}

// The particle engine's random generator (LCG with a float in [0, 1) from the top 23 bits),
// written out independently here so the tests work out their expected values by hand.
struct Lcg {
  uint32_t state = 0;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  float Float() {
    const uint32_t bits = (Next() >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f - 1.0f;
  }
};
