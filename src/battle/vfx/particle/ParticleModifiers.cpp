/*
 * Each modifier reads its parameters from the record itself: strength and exponent from the first
 * two rotation entries, and a direction or centre from the offset. TermsOf gathers these with the
 * engine step and the wind, which is the effect's lag velocity for non-local modifiers and zero
 * otherwise. Directions are turned into the working space by TurnDirection and centres are placed
 * by Centre. The results are added straight onto the particle's position or velocity through Move
 * and Push. Jitter is the only modifier that draws from the engine's random source, three draws
 * per call.
 */
#include "battle/vfx/particle/ParticleModifiers.h"

#include <cmath>

#include "graphics/render/RenderCore.h"

namespace {

// Per-call parameters. Because strength shares the record's first rotation entry, a modifier that
// reads rotation as a vector, such as Vortex, sees that entry as both.
struct Terms {
  float dt;
  float strength;
  float exponent;
  Vec4 vector;
  Vec4 wind;  // zero for local modifiers
  bool local;
};

Terms TermsOf(const ParticleEngine& engine, const ParticleEffect* effect, const ParticleRecord* m) {
  Terms t;
  t.dt = engine.deltaTime;
  t.strength = m->rotation[0];
  t.exponent = m->rotation[1];
  t.vector = Vec4{m->offset[0], m->offset[1], m->offset[2], 0.0f};
  t.local = (m->flags & kRecordModifierLocal) != 0;
  // Local modifiers ignore the effect's motion lag, while the others carry it as wind in every
  // step.
  t.wind = t.local ? Vec4{0, 0, 0, 0} : effect->lagVelocity;
  return t;
}

// A direction of the record in the working space: by the effect rotation in effect space, else
// by the inverse of the world matrix the user set for the effect.
Vec4 TurnDirection(const ParticleEngine& engine, const ParticleEffect* effect, const ParticleRecord* m, const Vec4& d) {
  Mat44 turn;
  if (m->flags & kRecordEffectSpace) {
    Mat44FromQuat(turn, effect->rotation);
  } else if (engine.renderCore != nullptr) {
    Mat44Inverse(turn, engine.renderCore->shaderParams.world);
  } else {
    Mat44Identity(turn);
  }
  return ParticleTurn(d, turn);
}

// The centre of a point modifier: its vector turned by the effect rotation, plus the effect
// position when local.
Vec4 Centre(const ParticleEffect* effect, const Terms& t) {
  Mat44 r;
  Mat44FromQuat(r, effect->rotation);
  Vec4 c = ParticleTurn(t.vector, r);
  if (t.local) c = Vec4{c.x + effect->position.x, c.y + effect->position.y, c.z + effect->position.z, 0.0f};
  return c;
}

// Both writers force w to 1 whatever the sum gives, so positions and velocities stay homogeneous
// points.
void Move(Particle* p, const Vec4& by) {
  p->position = Vec4{p->position.x + by.x, p->position.y + by.y, p->position.z + by.z, 1.0f};
}

void Push(Particle* p, const Vec4& by) {
  p->velocity = Vec4{p->velocity.x + by.x, p->velocity.y + by.y, p->velocity.z + by.z, 1.0f};
}

Vec4 Scale(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 0.0f}; }
Vec4 Sum(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec4 Difference(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

// Constant acceleration a for one step: half a dt^2 on the position, a dt on the velocity.
void Accelerated(Particle* p, const Terms& t, const Vec4& a) {
  // With dt 0.1, strength 10 and a = (0,-1,0), the position drops 0.05 along y and the velocity
  // drops 1. The wind adds wind times dt to the position but its full value to the velocity.
  Move(p, Sum(Scale(a, 0.5f * t.dt * t.dt * t.strength), Scale(t.wind, t.dt)));
  Push(p, Sum(Scale(a, t.dt * t.strength), t.wind));
}

}  // namespace

void ParticleModifiers::Accelerate(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m, Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  Accelerated(p, t, TurnDirection(engine, effect, m, t.vector));
}

void ParticleModifiers::Drift(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m, Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  // Only the position moves, by the turned vector times dt times strength plus the wind's dt
  // share; the velocity is left as it is.
  const Vec4 drift = TurnDirection(engine, effect, m, Scale(t.vector, t.dt * t.strength));
  Move(p, Sum(drift, Scale(t.wind, t.dt)));
}

// A particle exactly at the centre has no direction to be pushed in: it only drifts with the wind.
void ParticleModifiers::PointForce(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m, Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  const Vec4 r = Difference(p->position, Centre(effect, t));
  const float distance = SqrtF(r.x * r.x + r.y * r.y + r.z * r.z);
  Vec4 by = Scale(t.wind, t.dt);
  if (distance > 0.0f) {
    // The step shrinks with distance raised to the exponent, and pow is taken in double. For
    // strength 2, dt 0.5, distance 2 and exponent 2 the step is 1/4. It is applied along the unit
    // offset, since r is divided by distance, so positive strength pushes away from the centre.
    const auto magnitude = static_cast<float>(static_cast<double>(t.strength * t.dt) /
                                              std::pow(static_cast<double>(distance), static_cast<double>(t.exponent)));
    by = Sum(by, Scale(r, magnitude / distance));
  }
  Move(p, by);
}

void ParticleModifiers::Vortex(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m, Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  // The axis comes from the rotation entries, not the offset, and neither strength nor exponent
  // scales it, so the axis length alone sets the speed.
  const Vec4 axis = TurnDirection(engine, effect, m, Vec4{m->rotation[0], m->rotation[1], m->rotation[2], 0.0f});
  const Vec4 r = Difference(p->position, Centre(effect, t));
  // axis×r swirls the particle round the axis. axis×(axis×r) equals axis times (axis·r) minus r
  // times the squared axis length, which pulls the particle toward the axis line. Both terms go
  // onto the velocity scaled by dt, and here the wind is added as wind times dt rather than in
  // full as in Accelerated.
  const Vec4 t1 = ParticleCross(axis, r);
  Push(p, Scale(t1, t.dt));
  const Vec4 t2 = ParticleCross(axis, t1);
  Push(p, Sum(Scale(t2, t.dt), Scale(t.wind, t.dt)));
}

void ParticleModifiers::PointAccelerate(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m,
                                        Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  // The direction is the unit offset from the centre, so positive strength accelerates the
  // particle away from it.
  const Vec4 u = ParticleNormalize(Difference(p->position, Centre(effect, t)));
  Accelerated(p, t, u);
}

void ParticleModifiers::Jitter(ParticleEngine& engine, ParticleEffect* effect, const ParticleRecord* m, Particle* p) {
  if (effect == nullptr || m == nullptr || p == nullptr) return;
  const Terms t = TermsOf(engine, effect, m);
  // One draw per axis, each shifted by subtracting 0.5 and scaled by that axis's vector component
  // and by strength times dt.
  const float r1 = engine.RandomFloat();
  const float r2 = engine.RandomFloat();
  const float r3 = engine.RandomFloat();
  const float k = t.strength * t.dt;
  // This reads the lag velocity directly rather than t.wind, so local jitter modifiers still move
  // with it.
  const Vec4 wind = Scale(effect->lagVelocity, t.dt);
  Move(p, Vec4{(r1 - 0.5f) * t.vector.x * k + wind.x, (r2 - 0.5f) * t.vector.y * k + wind.y,
               (r3 - 0.5f) * t.vector.z * k + wind.z, 0.0f});
}
