// Placing a running effect in the world and in front of the camera: position and rotation carried
// to the emitters that follow the effect, mirroring, the motion-lag spring that stretches the
// particles of a moving effect, and the draw reference that keeps particle centres at the
// horizontal screen place they would have at one depth.
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/render/RenderCore.h"

namespace {

// The record's own rotation is composed with the effect's as QuatMultiply(local, effect). Swapping
// the operands gives a different turn whenever the two rotations do not commute.
Quat FollowRotation(const ParticleRecord* record, const Quat& effectRotation) {
  const Quat local{record->rotation[0], record->rotation[1], record->rotation[2], record->rotation[3]};
  Quat out;
  QuatMultiply(out, local, effectRotation);
  return out;
}

// Visits the head particle, then the pending list, then the active list. Both lists are skipped
// when the two counts sum to zero, whatever their first pointers hold.
void ForEachParticle(ParticleEmitter* e, void (*apply)(Particle*, const void*), const void* value) {
  if (e->head != nullptr) apply(e->head, value);
  if (e->pendingCount + e->activeCount == 0) return;
  for (Particle* p = e->pendingFirst; p != nullptr; p = p->next) apply(p, value);
  for (Particle* p = e->activeFirst; p != nullptr; p = p->next) apply(p, value);
}

// The view and world matrices the user set for the effect; identity without a render core.
void ViewAndWorld(const ParticleEngine& engine, Mat44* view, Mat44* world) {
  if (engine.renderCore == nullptr) {
    Mat44Identity(*view);
    Mat44Identity(*world);
    return;
  }
  *view = engine.renderCore->shaderParams.view;
  *world = engine.renderCore->shaderParams.world;
}

}  // namespace

// Emitters that are not attached, or whose record fixes the position, keep their particles where
// they are. Each other emitter's offset is turned by the effect's current rotation, and
// SetEffectRotation moves no particles itself, so call it first when both change.
void ParticleEngine::SetEffectPosition(ParticleEffect* effect, const Vec4* position) {
  if (effect == nullptr || position == nullptr) return;
  effect->position = *position;
  Mat44 r;
  Mat44FromQuat(r, effect->rotation);
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* e = l->emitter;
    if (!(e->flags & kEmitterAttached) || (e->record->flags & kRecordFixedPosition)) continue;
    const Vec4 local{e->record->offset[0], e->record->offset[1], e->record->offset[2], 0.0f};
    const Vec4 turned = ParticleTurn(local, r);
    // Every particle of the emitter lands on this same point. For example, offset (1,0,0) under a
    // half turn about y, with the effect at (5,0,0), gives (4,0,0).
    const Vec4 p{turned.x + position->x, turned.y + position->y, turned.z + position->z, 1.0f};
    ForEachParticle(e, [](Particle* particle, const void* v) { particle->position = *static_cast<const Vec4*>(v); }, &p);
  }
}

void ParticleEngine::SetEffectRotation(ParticleEffect* effect, const Quat* rotation) {
  if (effect == nullptr || rotation == nullptr) return;
  effect->rotation = *rotation;
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* e = l->emitter;
    // Emitters that are unattached or have a fixed rotation are skipped. Every particle of the
    // other emitters gets the record rotation composed with the new effect rotation.
    if (!(e->flags & kEmitterAttached) || (e->record->flags & kRecordFixedRotation)) continue;
    const Quat q = FollowRotation(e->record, *rotation);
    ForEachParticle(e, [](Particle* particle, const void* v) { particle->rotation = *static_cast<const Quat*>(v); }, &q);
  }
}

void ParticleEngine::MirrorEffect(ParticleEffect* effect) {
  if (effect == nullptr) return;
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* e = l->emitter;
    // The mirrored flag is set on every call, but spins flip only on an emitter's first mirroring,
    // so mirroring twice does not undo it. Only rotating billboards have their spin flipped.
    const bool was = (e->flags & kEmitterMirrored) != 0;
    e->flags |= kEmitterMirrored;
    if (was || e->record->kind != kParticleRotatingBillboard) continue;
    ForEachParticle(e, [](Particle* particle, const void*) { particle->spinRate = -particle->spinRate; }, nullptr);
  }
}

void ParticleEngine::UpdateLagVector(ParticleEffect* effect, const Vec4* displacement, const LagParams* params) {
  if (effect == nullptr || displacement == nullptr || params == nullptr) return;
  // Does nothing unless the effect carries the motion-lag flag.
  if (!(effect->Flags() & kParticleEffectMotionLag)) return;
  Mat44 view, world, inverseView, inverseWorld, m;
  ViewAndWorld(*this, &view, &world);
  Mat44Inverse(inverseView, view);
  Mat44Inverse(inverseWorld, world);
  Mat44Multiply(m, inverseView, inverseWorld);
  // The third row of inverse view times inverse world, normalised. The lag direction is later made
  // perpendicular to it.
  const Vec4 d = ParticleNormalize(Vec4{m.m[2][0], m.m[2][1], m.m[2][2], 0.0f});

  Vec4& lag = effect->lagVector;
  Vec4& velocity = effect->lagVelocity;
  // The driving term has three parts: the current lag velocity, the excess length clipped off on
  // the last call pushed back along the lag direction, and minus the effect's displacement per
  // second. When dt is zero the displacement is left out rather than divided by it.
  Vec4 t{velocity.x + effect->lagExcess * lag.x, velocity.y + effect->lagExcess * lag.y,
         velocity.z + effect->lagExcess * lag.z, 0.0f};
  if (deltaTime > 0.0f) {
    t.x -= displacement->x / deltaTime;
    t.y -= displacement->y / deltaTime;
    t.z -= displacement->z / deltaTime;
  }
  const float length = SqrtF(t.x * t.x + t.y * t.y + t.z * t.z);
  t = ParticleNormalize(t);
  // Drag grows with the term's length, both quadratically and linearly. It is added along the
  // term's direction, so the signs of the params decide whether it opposes the motion.
  const float drag = params->quadraticDrag * length * length + params->linearDrag * length;
  velocity.x += drag * t.x;
  velocity.y += drag * t.y;
  velocity.z += drag * t.z;

  Vec4 u{0, 0, 0, 1};
  if (deltaTime > 0.0f) {
    // The spring pulls against the stored lag. With a unit lag direction the pull is lag.w/dt, so
    // a length of 0.5 at dt 0.25 adds twice the spring. When dt is zero the pull is zero.
    const float k = lag.w / deltaTime;
    u = Vec4{-lag.x * k, -lag.y * k, -lag.z * k, -lag.w * k};
  }
  const float pull = SqrtF(u.x * u.x + u.y * u.y + u.z * u.z);
  u = ParticleNormalize(u);
  velocity.x += params->spring * pull * u.x;
  velocity.y += params->spring * pull * u.y;
  velocity.z += params->spring * pull * u.z;

  // The new lag vector is the old length times the direction plus one step of velocity. Its length
  // is clamped to the maximum and the overflow kept in lagExcess for the next call, so n = 2.5
  // with maximum 2 stores 2 and an excess of 0.5.
  Vec4 y{lag.w * lag.x + deltaTime * velocity.x, lag.w * lag.y + deltaTime * velocity.y,
         lag.w * lag.z + deltaTime * velocity.z, 0.0f};
  float n = SqrtF(y.x * y.x + y.y * y.y + y.z * y.z);
  y = ParticleNormalize(y);
  if (n > params->maximum) {
    effect->lagExcess = n - params->maximum;
    n = params->maximum;
  } else {
    effect->lagExcess = 0.0f;
  }
  const float along = y.x * d.x + y.y * d.y + y.z * d.z;
  y = ParticleNormalize(Vec4{y.x - along * d.x, y.y - along * d.y, y.z - along * d.z, 0.0f});
  // Stored as a unit direction in xyz and a length in w, the form the spring step above expects on
  // the next call.
  lag = Vec4{y.x, y.y, y.z, n};
}

void ParticleEngine::SetDrawReference(const Vec4* point, int32_t flag) {
  // A null point keeps the previous reference, but the flag is stored either way.
  if (point != nullptr) drawReference = *point;
  drawReferenceFlag = flag;
  Mat44 view, world;
  ViewAndWorld(*this, &view, &world);
  const Vec4 p{drawReference.x, drawReference.y, drawReference.z, 1.0f};
  Vec4 v;
  // The reference is transformed by the view matrix alone. A view depth z of 4 gives both scales
  // 0.25. When z is zero or negative the previous scales are kept, which avoids dividing by zero
  // or flipping the scale.
  Vec4Transform(v, p, view);
  if (v.z > 0.0f) {
    projectionScale[0] = 1.0f / v.z;
    projectionScale[1] = 1.0f / v.z;
    projectionScale[2] = 0.0f;
    projectionScale[3] = drawReference.w;
  }
}
