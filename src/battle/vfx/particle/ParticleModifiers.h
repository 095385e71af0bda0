#pragma once
// Modifier records push one particle each update: constant acceleration, drift, a point force,
// a vortex, acceleration away from a point and random jitter. They keep no state; the effect's
// lag velocity is added as wind unless a modifier is local.
#include "battle/vfx/particle/ParticleEngine.h"

struct ParticleModifiers {
  static void Accelerate(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier, Particle* p);
  static void Drift(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier, Particle* p);
  static void PointForce(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier, Particle* p);
  static void Vortex(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier, Particle* p);
  static void PointAccelerate(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier,
                              Particle* p);
  static void Jitter(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* modifier, Particle* p);
};
