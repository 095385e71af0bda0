/*
 * Create and update operations for the group and particle kinds, with the signatures of the
 * engine's create and update op tables. A create fills a fresh head or particle from the spawn
 * context: CommonSetup sets the age and places it, then each kind adds size, spin and UV setup. A
 * group update ages and moves its head, reshapes it, and pays each child the emissions it owes.
 * EmitInto picks a point and velocity by the group's shape and hands them to the engine's
 * CreateGroup or EmitParticle. A particle update ages and moves each particle and frees it at the
 * end of its life, first giving one particle to the sub-emitter. Until then it interpolates size
 * and colour over the particle's life and steps its UVs.
 */
#include "battle/vfx/particle/ParticleKinds.h"

#include <cfloat>

#include "core/PackedColor.h"

namespace {

// Degrees to radians.
constexpr float kDegrees = 0.017453292f;
// Ring angles are counted in 16-bit steps, so k in 0..0xFFFE maps to 0 up to almost 2 pi.
constexpr float kAngleStep = 0.0000958738f;  // 2 pi / 65536
constexpr float kFullTurn = 6.2831855f;
// A particle life within ±0.001 frames counts as zero, and UpdateParticles returns 1 at once.
constexpr float kLifeEpsilon = 0.001f;
// The most emissions one child can be paid in a single group update.
constexpr int32_t kMaxEmissionsPerUpdate = 4096;

uint16_t ClassOf(const ParticleRecord* record) { return record->kind & kParticleClassMask; }

const ParticleGroupRecord* GroupOf(const ParticleEmitter* e) {
  return reinterpret_cast<const ParticleGroupRecord*>(e->record);
}

Vec4 Add3(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Scaled(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 1.0f}; }

// The steps every create operation but the timer's shares.
void CommonSetup(ParticleSpawnContext& c, bool particleKind, bool full) {
  const ParticleTiming timing = ParticleTimingOf(c.record);
  Particle* p = c.particle;
  // Only particle kinds with a negative life mark their emitter endless.
  if (particleKind && timing.life < 0.0f && c.emitter != nullptr) c.emitter->flags |= kEmitterEndless;
  // The age counts up through the delay. For example, a delay of 10 starts the age at -10, and
  // each update adds frameStep.
  p->age = -timing.delay;
  // The timer passes full = false, so only its age and the endless flag are set.
  if (!full) return;
  const Vec4 local{c.record->offset[0], c.record->offset[1], c.record->offset[2], 0.0f};
  // The position is the emission offset, plus the group head's position (origin), plus the
  // record's own offset. The w component is forced to 1.
  p->position = Add3(Add3(*c.offset, *c.origin), local);
  // For example, inheritance 0.5 with head velocity (0,4,0) and emission velocity (2,0,0) gives
  // (2,2,0).
  const Vec4 inherited = Scaled(*c.inheritedVelocity, timing.inheritance);
  p->velocity = Add3(*c.velocity, inherited);
  // Groups take the record's rotation for their head. Particle kinds set their own rotation or
  // none.
  if (!particleKind) {
    p->rotation = Quat{c.record->rotation[0], c.record->rotation[1], c.record->rotation[2], c.record->rotation[3]};
  }
}

void SwapU(Particle* p) {
  const float left = p->uv[0];
  p->uv[0] = p->uv[2];
  p->uv[2] = left;
}

void SwapV(Particle* p) {
  const float top = p->uv[1];
  p->uv[1] = p->uv[3];
  p->uv[3] = top;
}

void SetFrameUv(Particle* p, const ParticleFlipFrame& frame) {
  for (int i = 0; i < 4; ++i) p->uv[i] = frame.uv[i];
}

// Flip-book, layer rectangle or the whole texture, then the flips.
void SetupUv(ParticleEngine& engine, ParticleSpawnContext& c, bool wholeState) {
  Particle* p = c.particle;
  const uint32_t flags = c.record->flags;
  uint32_t frames = 0;
  const ParticleFlipFrame* table = ParticleFrames(c.record, &frames);
  if ((flags & kRecordFlipBook) && table != nullptr && frames > 0) {
    // The flip timer starts at plus one frame time for oriented quads and minus one for the other
    // kinds. AnimateUv then adds frameStep to it.
    p->flipTimer = c.record->kind == kParticleOrientedQuad ? engine.deltaTime : -engine.deltaTime;
    p->flipFrame = 0;
    if (flags & kRecordRandomFrame) {
      const uint32_t state = engine.NextRandom();
      // When wholeState is false, only the low 15 bits of the state are used. For example, low
      // bits 100 with 8 frames give frame 4.
      p->flipFrame = static_cast<int32_t>((wholeState ? state : state & 0x7FFF) % frames);
    }
    SetFrameUv(p, table[p->flipFrame]);
  } else {
    uint32_t layers = 0;
    const ParticleTextureLayer* layer = ParticleLayers(c.record, &layers);
    // Without a usable flip-book, layer 0's rectangle is used only when kRecordLayerUv is set;
    // otherwise the whole texture 0,0-1,1 is used.
    if ((flags & kRecordLayerUv) && layer != nullptr) {
      for (int i = 0; i < 4; ++i) p->uv[i] = layer[0].uv[i];
    } else {
      p->uv[0] = p->uv[1] = 0.0f;
      p->uv[2] = p->uv[3] = 1.0f;
    }
  }
  // A random word is drawn only when the fixed flip is off and the random flag is on, so the flags
  // change how much of the random sequence a create uses. The particle flag lets AnimateUv apply
  // the swap again after each frame change.
  if ((flags & kRecordFlipU) || ((flags & kRecordRandomFlipU) && (engine.NextRandom() & 1))) {
    SwapU(p);
    p->flags |= kParticleFlippedU;
  }
  if ((flags & kRecordFlipV) || ((flags & kRecordRandomFlipV) && (engine.NextRandom() & 1))) {
    SwapV(p);
    p->flags |= kParticleFlippedV;
  }
}

void SetupSize(ParticleEngine& engine, Particle* p, float sizeMin, float sizeRange, float widthBirth,
               float heightBirth, uint32_t colorBirth) {
  // For example, sizeMin 2, sizeRange 4 and a random 0.5 give baseSize 4; widthBirth 0.5 then
  // gives halfWidth 2.
  p->baseSize = engine.RandomFloat() * sizeRange + sizeMin;
  p->halfWidth = widthBirth * p->baseSize;
  p->halfHeight = heightBirth * p->baseSize;
  p->color = colorBirth;
}

// ---- groups ----

void RefreshDistances(Particle* head, const ParticleGroupRecord* g, float s) {
  head->distanceMin = g->distanceMin * s;
  head->distanceRange = g->distanceRange * s;
}

// Moves and reshapes the group; 1 when its life is over, 0 while it waits or lives.
int32_t StepGroup(ParticleEngine& engine, ParticleEmitter* e) {
  Particle* head = e->head;
  const ParticleGroupRecord* g = GroupOf(e);
  // The age is advanced first. The group returns 0 while the delay lasts, and 1 once a
  // non-negative life is reached; a negative life never ends.
  head->age += engine.frameStep;
  if (head->age <= 0.0f) return 0;
  if (g->life >= 0.0f && head->age >= g->life) return 1;
  const float dt = engine.deltaTime;
  // Velocity is per second and integrated with deltaTime, while the age counts frames.
  head->position = Vec4{head->position.x + dt * head->velocity.x, head->position.y + dt * head->velocity.y,
                        head->position.z + dt * head->velocity.z, 1.0f};
  // Distances are multiplied by the effect scale again on every step, so point, rectangle and ring
  // groups follow scale changes.
  const float s = e->effect->scale;
  switch (e->record->kind) {
    case kParticleGroupPoint:
      RefreshDistances(head, g, s);
      break;
    case kParticleGroupCone:
      // The cone angle grows by its rate and is never scaled.
      head->shapeA += g->shapeARate * dt;
      break;
    case kParticleGroupRect:
      // The rectangle either grows by its rates or, with both rates 0, re-reads the record's size
      // times the scale.
      if (g->shapeARate != 0.0f || g->shapeBRate != 0.0f) {
        head->shapeA += g->shapeARate * dt;
        head->shapeB += g->shapeBRate * dt;
      } else {
        head->shapeA = g->shapeA * s;
        head->shapeB = g->shapeB * s;
      }
      RefreshDistances(head, g, s);
      break;
    default:
      // For a ring, the tilt grows by its rate, and the radius either grows by its rate or follows
      // the scale.
      head->shapeA += g->shapeARate * dt;
      if (g->shapeBRate == 0.0f) head->shapeB = g->shapeB * s;
      else head->shapeB += g->shapeBRate * dt;
      RefreshDistances(head, g, s);
      break;
  }
  // -1 tells UpdateGroup the group is live and should emit.
  return -1;
}

// Point P of a rectangle emission, in the group's own space.
Vec4 RectPoint(ParticleEngine& engine, const Particle* head, uint32_t flags) {
  const float width = head->shapeA;
  const float height = head->shapeB;
  // x and z are uniform over the width and height, centred on 0; the plane is y = 0, and EmitInto
  // emits along +y.
  Vec4 p{engine.RandomFloat() * width - width * 0.5f, 0.0f, 0.0f, 0.0f};
  p.z = engine.RandomFloat() * height - height * 0.5f;
  if (flags & kRecordRectEdge) {
    // One random word chooses the border point: bit 0 picks an x edge over a z edge, and bit 14
    // picks the sign. For example, 0x4001 gives x = -width/2.
    const uint32_t bits = engine.NextRandom() & 0xFFFF;
    const float sign = (bits & 0x4000) ? -1.0f : 1.0f;
    if (bits & 1) p.x = sign * width * 0.5f;
    else p.z = sign * height * 0.5f;
  }
  return p;
}

// Point P and direction D0 of a ring emission, in the group's own space.
void RingPoint(ParticleEngine& engine, const ParticleEmitter* group, const ParticleEmitter* child, Vec4* point,
               Vec4* direction) {
  const Particle* head = group->head;
  const uint32_t flags = group->record->flags;
  const uint32_t b = engine.NextRandom() & 0xFFFF;
  // A random even step in 0..0xFFFE.
  int32_t k = static_cast<int32_t>((b & 0x7FFF) * 2);
  float radius = head->shapeB;
  if ((flags & kRecordRingCircle) && (flags & kRecordRingEven)) {
    // A limit between 0 and 1 would truncate to 0: such a ring spaces its single particle as one.
    const float limit = GroupOf(group)->limit;
    // Limits of 65536 and above are held at 65536, and limits below 1 count as 1.
    const int32_t n = limit >= 1.0f && limit < 65536.0f ? static_cast<int32_t>(limit) : limit >= 65536.0f ? 65536 : 1;
    // Emission i = emitCount mod n gets k = 0x8000 - i*(0xFFFF/n). With limit 4 the step is 16383,
    // giving k = 32768, 16385, 2 and -16381. UpdateGroup raises emitCount before EmitInto, so the
    // first emission uses i = 1.
    k = 0x8000 - (child->emitCount % n) * (0xFFFF / n);
  }
  // Without the circle flag the point fills the disc; with it, the point lies on the rim.
  if (!(flags & kRecordRingCircle)) radius *= engine.RandomFloat();
  const float phi = static_cast<float>(k) * kAngleStep;
  *point = Vec4{SinF(phi) * radius, 0.0f, CosF(phi) * radius, 0.0f};
  // The direction is +y leaned by the tilt angle about the ring's tangent at the point, so a tilt
  // of 0 emits straight along +y.
  const Vec4 tangent = ParticleNormalize(ParticleCross(Vec4{0, 1, 0, 0}, *point));
  const Quat q = ParticleAxisAngle(tangent, head->shapeA * kDegrees);
  Mat44 turn;
  Mat44FromQuat(turn, q);
  *direction = ParticleTurn(Vec4{0, 1, 0, 0}, turn);
}

void EmitInto(ParticleEngine& engine, ParticleEmitter* group, ParticleEmitter* child) {
  const Particle* head = group->head;
  const ParticleGroupRecord* g = GroupOf(group);
  Mat44 r;
  Mat44FromQuat(r, head->rotation);
  Vec4 d{0, 0, 0, 0};
  Vec4 base{0, 0, 0, 0};
  // Point, rectangle and ring groups use the head's scaled distances; the cone overrides them with
  // the record's unscaled ones.
  float distanceMin = head->distanceMin;
  float distanceRange = head->distanceRange;
  switch (group->record->kind) {
    case kParticleGroupPoint:
      d = engine.RandomDirection();
      break;
    case kParticleGroupCone:
      // The cone direction is made in the group's space and turned by the head's rotation. The
      // point group's random direction is not turned.
      d = ParticleTurn(engine.RandomConeDirection(head->shapeA * kDegrees), r);
      distanceMin = g->distanceMin;
      distanceRange = g->distanceRange;
      break;
    case kParticleGroupRect:
      d = ParticleTurn(Vec4{0, 1, 0, 0}, r);
      base = ParticleTurn(RectPoint(engine, head, group->record->flags), r);
      break;
    default: {
      Vec4 point, d0;
      RingPoint(engine, group, child, &point, &d0);
      base = ParticleTurn(point, r);
      d = ParticleTurn(d0, r);
      break;
    }
  }
  // offset = base + distance * d and velocity = d * speed. For example, distanceMin 1,
  // distanceRange 2 and a random 0.5 give 2 units along d.
  const float distance = engine.RandomFloat() * distanceRange + distanceMin;
  const Vec4 offset{base.x + distance * d.x, base.y + distance * d.y, base.z + distance * d.z, 1.0f};
  const float speed = engine.RandomFloat() * g->speedRange + g->speedMin;
  const Vec4 velocity = Scaled(d, speed);
  ParticleSpawnContext context{group->effect, child, child->record, nullptr, &offset, &velocity,
                               &head->position, &head->velocity};
  // A child record of the group class starts a nested group; any other record gets a particle.
  if (ClassOf(child->record) == kParticleClassGroup) {
    engine.CreateGroup(context);
  } else {
    engine.EmitParticle(context);
  }
}

int32_t UpdateGroup(ParticleEngine& engine, ParticleEmitter* e) {
  // Returns 1 for a record that is not a group or for an emitter without a head point.
  if (ClassOf(e->record) != kParticleClassGroup || e->head == nullptr) return 1;
  const int32_t step = StepGroup(engine, e);
  if (step >= 0) return step;
  const ParticleGroupRecord* g = GroupOf(e);
  for (ParticleEmitter* child = e->firstChild; child != nullptr; child = child->childNext) {
    // For example, 0.25 emissions per frame at frameStep 1 pay once every fourth update; 2.5 pays
    // twice and carries 0.5 over.
    child->emitAccumulator += g->emissionsPerFrame * engine.frameStep;
    // Far more emissions than any pool holds are owed only by broken data: the rest is dropped
    // rather than counted down one by one.
    for (int32_t emitted = 0; child->emitAccumulator >= 1.0f; ++emitted) {
      if (emitted == kMaxEmissionsPerUpdate) {
        child->emitAccumulator = 0.0f;
        break;
      }
      ++child->emitCount;
      child->emitAccumulator -= 1.0f;
      // An emission over the limit still raises emitCount and uses up its share of the
      // accumulator, but creates nothing. A limit of -1 never emits.
      if (g->limit != -1.0f && g->limit > static_cast<float>(child->pendingCount + child->activeCount)) {
        EmitInto(engine, e, child);
      }
    }
  }
  return 0;
}

void CreateGroup(ParticleSpawnContext& c) {
  CommonSetup(c, false, true);
  const ParticleGroupRecord* g = reinterpret_cast<const ParticleGroupRecord*>(c.record);
  Particle* head = c.particle;
  const float s = c.effect->scale;
  // At creation the cone keeps its angle unscaled, the rectangle scales both sides, and the ring
  // scales only its radius.
  switch (c.record->kind) {
    case kParticleGroupPoint:
      RefreshDistances(head, g, s);
      break;
    case kParticleGroupCone:
      head->shapeA = g->shapeA;
      break;
    case kParticleGroupRect:
      head->shapeA = g->shapeA * s;
      head->shapeB = g->shapeB * s;
      RefreshDistances(head, g, s);
      break;
    default:
      head->shapeA = g->shapeA;
      head->shapeB = g->shapeB * s;
      RefreshDistances(head, g, s);
      break;
  }
}

// ---- particles ----

float Lerp(float birth, float death, float t, float s) { return (1.0f - t) * birth * s + t * death * s; }

uint32_t FadedColor(uint32_t birth, uint32_t death, float t, int32_t alphaScale) {
  PackedColor color(birth);
  color.BlendToward(PackedColor(death), t);
  const uint32_t argb = color.Argb();
  // The alpha is multiplied by alphaScale / 256, with a negative scale treated as 0. Alpha 200 at
  // scale 128 gives 100; alpha 255 at scale 512 reaches 65280 and is held at 255.
  const uint32_t product = (argb >> 24) * static_cast<uint32_t>(alphaScale < 0 ? 0 : alphaScale);
  const uint32_t alpha = product < 65280u ? product >> 8 : 255u;
  return (argb & 0x00FFFFFFu) | alpha << 24;
}

// Flip-book stepping or UV scroll of one particle.
void AnimateUv(ParticleEngine& engine, ParticleEmitter* e, Particle* p) {
  const uint32_t flags = e->record->flags;
  uint32_t frames = 0;
  const ParticleFlipFrame* table = ParticleFrames(e->record, &frames);
  if (flags & kRecordFlipBook) {
    if (table == nullptr || frames == 0) return;
    if (!(p->flags & kParticleFlipStopped)) {
      p->flipTimer += engine.frameStep;
      // One update can pass several frames. For example, durations 2,2,2 with a timer at 1.5 and
      // frameStep 1 end on frame 1 with 0.5 left. Passing the end wraps once with loop, or holds
      // the last frame and stops.
      while (p->flipTimer >= table[p->flipFrame].duration) {
        p->flipTimer -= table[p->flipFrame].duration;
        ++p->flipFrame;
        if (p->flipFrame >= static_cast<int32_t>(frames)) {
          if (flags & kRecordFlipLoop) {
            p->flipFrame = 0;
          } else {
            p->flipFrame = static_cast<int32_t>(frames) - 1;
            p->flags |= kParticleFlipStopped;
          }
          break;
        }
      }
    }
    // The UVs are rewritten from the table every update, so the flips must be applied again
    // afterwards.
    SetFrameUv(p, table[p->flipFrame]);
    if (p->flags & kParticleFlippedU) SwapU(p);
    if (p->flags & kParticleFlippedV) SwapV(p);
  } else if (flags & kRecordUvScroll) {
    uint32_t layers = 0;
    const ParticleTextureLayer* layer = ParticleLayers(e->record, &layers);
    if (layer == nullptr) return;
    float du = layer[0].scroll[0] * engine.deltaTime;
    float dv = layer[0].scroll[1] * engine.deltaTime;
    // On a flipped axis the scroll is negated.
    if (p->flags & kParticleFlippedU) du = -du;
    if (p->flags & kParticleFlippedV) dv = -dv;
    p->uv[0] += du;
    p->uv[2] += du;
    p->uv[1] += dv;
    p->uv[3] += dv;
  }
}

void ShapeParticle(ParticleEngine& engine, ParticleEmitter* e, Particle* p, float t) {
  const float s = e->effect->scale;
  const int32_t a = e->effect->alphaScale;
  const float dt = engine.deltaTime;
  switch (e->record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard: {
      const auto* r = reinterpret_cast<const ParticleBillboardRecord*>(e->record);
      p->halfWidth = Lerp(r->widthBirth, r->widthDeath, t, s) * p->baseSize;
      p->halfHeight = Lerp(r->heightBirth, r->heightDeath, t, s) * p->baseSize;
      if (e->record->kind == kParticleRotatingBillboard) p->angle += p->spinRate * dt;
      p->color = FadedColor(r->colorBirth, r->colorDeath, t, a);
      break;
    }
    case kParticleStreak: {
      const auto* r = reinterpret_cast<const ParticleStreakRecord*>(e->record);
      p->length = Lerp(r->lengthBirth, r->lengthDeath, t, s);
      p->tailHalfWidth = Lerp(r->tailWidthBirth, r->tailWidthDeath, t, s);
      p->headHalfWidth = Lerp(r->headWidthBirth, r->headWidthDeath, t, s);
      p->color = FadedColor(r->tailColorBirth, r->tailColorDeath, t, a);
      p->headColor = FadedColor(r->headColorBirth, r->headColorDeath, t, a);
      break;
    }
    default: {
      const auto* r = reinterpret_cast<const ParticleQuadRecord*>(e->record);
      p->halfWidth = Lerp(r->widthBirth, r->widthDeath, t, s) * p->baseSize;
      p->halfHeight = Lerp(r->heightBirth, r->heightDeath, t, s) * p->baseSize;
      const Quat spin = ParticleAxisAngle(p->spinAxis, p->spinRate * dt);
      QuatMultiply(p->rotation, p->rotation, spin);
      p->color = FadedColor(r->colorBirth, r->colorDeath, t, a);
      break;
    }
  }
}

int32_t UpdateParticles(ParticleEngine& engine, ParticleEmitter* e) {
  if (ClassOf(e->record) != kParticleClassParticle) return 1;
  const float life = ParticleTimingOf(e->record).life;
  // A zero life returns 1 without touching any particle.
  if (life >= -kLifeEpsilon && life <= kLifeEpsilon) return 1;
  // With a negative life, particles never expire and t stays 0, so they keep their birth values.
  const float limit = life > 0.0f ? life : FLT_MAX;
  const float inverse = life > 0.0f ? 1.0f / life : 0.0f;
  const float dt = engine.deltaTime;
  for (Particle* p = e->activeFirst; p != nullptr;) {
    // Saved before FreeParticle can unlink p.
    Particle* next = p->next;
    p->age += engine.frameStep;
    const float t = p->age * inverse;
    // Timers only age and expire: they neither move nor change shape.
    if (e->record->kind != kParticleTimer) {
      p->position = Vec4{p->position.x + dt * p->velocity.x, p->position.y + dt * p->velocity.y,
                         p->position.z + dt * p->velocity.z, 1.0f};
    }
    if (p->age >= limit) {
      // The sub-emitter gets one particle from the dying one before it is freed.
      if (e->subEmitter != nullptr) engine.EmitFromParticle(e, p);
      engine.FreeParticle(p);
    } else if (e->record->kind != kParticleTimer) {
      ShapeParticle(engine, e, p, t);
      AnimateUv(engine, e, p);
    }
    p = next;
  }
  return 0;
}

}  // namespace

ParticleTiming ParticleTimingOf(const ParticleRecord* record) {
  switch (record->kind & kParticleClassMask) {
    case kParticleClassGroup: {
      const auto* g = reinterpret_cast<const ParticleGroupRecord*>(record);
      return {g->inheritance, g->life, g->delay};
    }
    case kParticleClassParticle:
      break;
    // Modifiers have no timing and get zeros.
    default:
      return {0.0f, 0.0f, 0.0f};
  }
  switch (record->kind) {
    case kParticleBillboard:
    case kParticleRotatingBillboard: {
      const auto* r = reinterpret_cast<const ParticleBillboardRecord*>(record);
      return {r->inheritance, r->life, r->delay};
    }
    case kParticleStreak: {
      const auto* r = reinterpret_cast<const ParticleStreakRecord*>(record);
      return {r->inheritance, r->life, r->delay};
    }
    case kParticleOrientedQuad: {
      const auto* r = reinterpret_cast<const ParticleQuadRecord*>(record);
      return {r->inheritance, r->life, r->delay};
    }
    default: {
      const auto* r = reinterpret_cast<const ParticleTimerRecord*>(record);
      return {0.0f, r->life, r->delay};
    }
  }
}

Quat ParticleAxisAngle(const Vec4& axis, float angle) {
  // The axis is normalized here, so a record's spin axis need not be a unit vector.
  const Vec4 a = ParticleNormalize(Vec4{axis.x, axis.y, axis.z, 0.0f});
  const float s = SinF(angle * 0.5f);
  return Quat{a.x * s, a.y * s, a.z * s, CosF(angle * 0.5f)};
}

void ParticleKinds::CreatePointGroup(ParticleEngine&, ParticleSpawnContext& c) { CreateGroup(c); }
void ParticleKinds::CreateConeGroup(ParticleEngine&, ParticleSpawnContext& c) { CreateGroup(c); }
void ParticleKinds::CreateRectGroup(ParticleEngine&, ParticleSpawnContext& c) { CreateGroup(c); }
void ParticleKinds::CreateRingGroup(ParticleEngine&, ParticleSpawnContext& c) { CreateGroup(c); }
int32_t ParticleKinds::UpdatePointGroup(ParticleEngine& engine, ParticleEmitter* e) { return UpdateGroup(engine, e); }
int32_t ParticleKinds::UpdateConeGroup(ParticleEngine& engine, ParticleEmitter* e) { return UpdateGroup(engine, e); }
int32_t ParticleKinds::UpdateRectGroup(ParticleEngine& engine, ParticleEmitter* e) { return UpdateGroup(engine, e); }
int32_t ParticleKinds::UpdateRingGroup(ParticleEngine& engine, ParticleEmitter* e) { return UpdateGroup(engine, e); }

void ParticleKinds::CreateBillboard(ParticleEngine& engine, ParticleSpawnContext& c) {
  CommonSetup(c, true, true);
  const auto* r = reinterpret_cast<const ParticleBillboardRecord*>(c.record);
  SetupSize(engine, c.particle, r->sizeMin, r->sizeRange, r->widthBirth, r->heightBirth, r->colorBirth);
  SetupUv(engine, c, false);
}

void ParticleKinds::CreateRotatingBillboard(ParticleEngine& engine, ParticleSpawnContext& c) {
  CommonSetup(c, true, true);
  const auto* r = reinterpret_cast<const ParticleBillboardRecord*>(c.record);
  Particle* p = c.particle;
  SetupSize(engine, p, r->sizeMin, r->sizeRange, r->widthBirth, r->heightBirth, r->colorBirth);
  p->angle = engine.RandomFloat() * r->angleRange + r->angleMin;
  // A mirrored emitter negates the start angle and reverses the spin. kRecordRandomSpin then picks
  // the spin direction by coin toss, but leaves the angle's sign as it is.
  if (c.emitter != nullptr && (c.emitter->flags & kEmitterMirrored)) {
    p->flags |= kParticleSpinReversed;
    p->angle = -p->angle;
  }
  if (c.record->flags & kRecordRandomSpin) {
    if (engine.NextRandom() & 1) p->flags |= kParticleSpinReversed;
    else p->flags &= ~kParticleSpinReversed;
  }
  p->spinRate = (p->flags & kParticleSpinReversed) ? -r->spinRate : r->spinRate;
  SetupUv(engine, c, true);
}

void ParticleKinds::CreateStreak(ParticleEngine& engine, ParticleSpawnContext& c) {
  CommonSetup(c, true, true);
  const auto* r = reinterpret_cast<const ParticleStreakRecord*>(c.record);
  Particle* p = c.particle;
  p->length = r->lengthBirth;
  p->tailHalfWidth = r->tailWidthBirth;
  p->headHalfWidth = r->headWidthBirth;
  p->color = r->tailColorBirth;
  p->headColor = r->headColorBirth;
  SetupUv(engine, c, true);
}

void ParticleKinds::CreateOrientedQuad(ParticleEngine& engine, ParticleSpawnContext& c) {
  CommonSetup(c, true, true);
  const auto* r = reinterpret_cast<const ParticleQuadRecord*>(c.record);
  Particle* p = c.particle;
  // The orientation is either a random axis with a random fraction of a full turn, or the record's
  // rotation combined with the effect's rotation.
  if (c.record->flags & kRecordRandomOrient) {
    const float turn = engine.RandomFloat();
    const Vec4 axis = engine.RandomDirection();
    p->rotation = ParticleAxisAngle(axis, turn * kFullTurn);
  } else {
    const Quat local{c.record->rotation[0], c.record->rotation[1], c.record->rotation[2], c.record->rotation[3]};
    QuatMultiply(p->rotation, local, c.effect->rotation);
  }
  // The spin axis is either a random direction or the record's axis; ShapeParticle turns the
  // particle about it by spinRate * deltaTime on each update.
  p->spinAxis = (c.record->flags & kRecordRandomAxis) ? engine.RandomDirection()
                                                       : Vec4{r->spinAxis[0], r->spinAxis[1], r->spinAxis[2], 0.0f};
  p->spinRate = r->spinRate;
  SetupSize(engine, p, r->sizeMin, r->sizeRange, r->widthBirth, r->heightBirth, r->colorBirth);
  SetupUv(engine, c, false);
}

// A timer gets only its age and the endless flag; it has no position, size or UVs.
void ParticleKinds::CreateTimer(ParticleEngine&, ParticleSpawnContext& c) { CommonSetup(c, true, false); }

// Every particle kind shares UpdateParticles, which tells the kinds apart by record->kind.
int32_t ParticleKinds::UpdateBillboard(ParticleEngine& engine, ParticleEmitter* e) { return UpdateParticles(engine, e); }
int32_t ParticleKinds::UpdateRotatingBillboard(ParticleEngine& engine, ParticleEmitter* e) {
  return UpdateParticles(engine, e);
}
int32_t ParticleKinds::UpdateStreak(ParticleEngine& engine, ParticleEmitter* e) { return UpdateParticles(engine, e); }
int32_t ParticleKinds::UpdateOrientedQuad(ParticleEngine& engine, ParticleEmitter* e) {
  return UpdateParticles(engine, e);
}
int32_t ParticleKinds::UpdateTimer(ParticleEngine& engine, ParticleEmitter* e) { return UpdateParticles(engine, e); }
