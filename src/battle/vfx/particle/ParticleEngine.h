#pragma once
// The particle engine that runs every particle effect of the program (emitter effects of the
// battle and stage effects). An effect is started from a "#EME" block and grows a tree of
// emitters: groups are moving points that emit at a rate into their child emitters, particle
// emitters hold particles, modifiers push the particles of their parent record each update.
// Everything lives in four fixed pools with free rings, so nothing is allocated after the pools
// are set up. Main thread only.
#include <cstdint>

#include "battle/vfx/particle/ParticleFormat.h"
#include "core/Quat.h"
#include "core/Vec4.h"
#include "graphics/render/PackedBlendState.h"

class RenderCore;
struct ParticleEmitter;
struct ParticleEffect;

// Counts of the four pools: effects, emitter links, emitters, particles.
struct ParticlePoolConfig {
  int32_t effects;
  int32_t links;
  int32_t emitters;
  int32_t particles;
};
// The pools the game sets up at system start.
constexpr ParticlePoolConfig kGameParticlePools = {256, 1024, 1024, 2048};

// The motion-lag spring: linear drag, quadratic drag, spring, maximum length.
struct LagParams {
  float linearDrag;
  float quadraticDrag;
  float spring;
  float maximum;
};

// Emitter flags.
constexpr uint32_t kEmitterAttached = 0x2000;   // top level: follows the effect's placement
constexpr uint32_t kEmitterStopped = 0x4000;    // finishes once it holds no particle
constexpr uint32_t kEmitterFinished = 0x8000;   // freed at the end of the update
constexpr uint32_t kEmitterEndless = 0x10000;   // finishes at StopEmission
constexpr uint32_t kEmitterMirrored = 0x100000;

// Particle flags.
constexpr uint32_t kParticleFlipStopped = 0x2;
constexpr uint32_t kParticleSpinReversed = 0x4;
constexpr uint32_t kParticleFlippedU = 0x8;
constexpr uint32_t kParticleFlippedV = 0x10;
constexpr uint32_t kParticleHead = 0x1000000;
constexpr uint32_t kParticlePending = 0x2000000;
constexpr uint32_t kParticleActive = 0x4000000;

// One particle, or a group's own moving point (its head particle). The fields after the age
// belong to the kinds; each kind uses its own.
struct Particle {
  Particle* next;
  Particle* prev;
  ParticleEmitter* owner;
  uint32_t flags;
  Vec4 position;
  Vec4 velocity;
  Quat rotation;
  float age;  // frames; negative while pending
  // Groups: emission distances and shape values (cone angle, rectangle width and height, ring
  // tilt and radius).
  float distanceMin;
  float distanceRange;
  float shapeA;
  float shapeB;
  // Particles.
  float uv[4];  // left u, top v, right u, bottom v
  float halfWidth;
  float halfHeight;
  float baseSize;
  uint32_t color;      // streaks: the tail colour
  uint32_t headColor;  // streaks
  float tailHalfWidth;
  float headHalfWidth;
  float length;
  float angle;
  float spinRate;
  Vec4 spinAxis;
  float flipTimer;
  int32_t flipFrame;
};

struct ParticleEmitterLink {
  ParticleEmitterLink* next;
  ParticleEmitterLink* prev;
  ParticleEmitter* emitter;
};

// A group or particle emitter of one record.
struct ParticleEmitter {
  ParticleEmitter* childNext;
  ParticleEmitter* childPrev;
  ParticleEmitterLink* link;
  uint32_t flags;
  float emitAccumulator;  // emissions owed to this child by its group
  int32_t emitCount;
  ParticleEffect* effect;
  const ParticleRecord* record;
  ParticleEmitter* sourceChild;  // a group emitted by a group: the child it came through
  ParticleEmitter* subEmitter;   // receives one particle when a particle of this one dies
  ParticleEmitter* parentGroup;  // the group whose child list holds this emitter
  Particle* head;                // groups: their own point
  ParticleEmitter* firstChild;
  ParticleEmitter* lastChild;
  int32_t childCount;
  Particle* pendingFirst;
  Particle* pendingLast;
  Particle* activeFirst;
  Particle* activeLast;
  int16_t pendingCount;
  int16_t activeCount;
  int32_t vertexLayout;  // 0x41, + 4 textured, + 2 lit
};

// One started effect.
struct ParticleEffect {
  ParticleEffect* next;
  ParticleEffect* prev;
  int32_t orderKey;
  Vec4 position;
  Quat rotation;
  uint8_t blockB[32];
  uint8_t parameters[36];  // the first word is the effect flags
  int32_t alphaScale;      // 256 = particle alpha unchanged
  float scale;
  ParticleEmitterLink* firstLink;
  ParticleEmitterLink* lastLink;
  // Linked emitters while running; 0 when nothing is left; -1: freed by the next sweep.
  int32_t state;
  const ParticleEffectHeader* header;
  int32_t userWord;
  Vec4 lagVelocity;  // also the wind the modifiers add
  Vec4 lagVector;    // unit direction and length (w)
  float lagExcess;

  uint32_t Flags() const;
};

// What every create operation is given.
struct ParticleSpawnContext {
  ParticleEffect* effect;
  ParticleEmitter* emitter;
  const ParticleRecord* record;
  Particle* particle;
  const Vec4* offset;
  const Vec4* velocity;
  const Vec4* origin;
  const Vec4* inheritedVelocity;
};

class ParticleEngine;
using ParticleCreateOp = void (*)(ParticleEngine& engine, ParticleSpawnContext& context);
using ParticleUpdateOp = int32_t (*)(ParticleEngine& engine, ParticleEmitter* emitter);
using ParticleDrawOp = void (*)(ParticleEngine& engine, ParticleEmitter* emitter);
using ParticleModifierOp = void (*)(ParticleEngine& engine, ParticleEffect* effect,
                                    const ParticleRecord* modifier, Particle* particle);

class ParticleEngine {
 public:
  static constexpr int32_t kKindOps = 9;
  static constexpr int32_t kModifierOps = 6;

  // The program's engine, constructed on first use.
  static ParticleEngine& Instance();

  ParticleEngine();
  ~ParticleEngine();
  ParticleEngine(const ParticleEngine&) = delete;
  ParticleEngine& operator=(const ParticleEngine&) = delete;

  // Bytes of the block SetupPools carves for a configuration.
  static uint64_t BlockSize(const ParticlePoolConfig& config);
  // Carves the four arrays from the block (effects, links, emitters, particles) and fills the
  // rings; 1, or 0 when a ring cannot be allocated or a count is below 2.
  int32_t SetupPools(const ParticlePoolConfig* config, void* block);
  void ReleasePools();
  bool HasPools() const { return effectRing_.records != nullptr; }

  ParticleEffect* SpawnEffect(const ParticleEffectHeader* header);
  void SetEffectPosition(ParticleEffect* effect, const Vec4* position);
  void SetEffectRotation(ParticleEffect* effect, const Quat* rotation);
  void MirrorEffect(ParticleEffect* effect);
  void StopEmission(ParticleEffect* effect);
  void UpdateLagVector(ParticleEffect* effect, const Vec4* displacement, const LagParams* params);
  void UpdateEffect(ParticleEffect* effect);
  void SetDrawReference(const Vec4* point, int32_t flag);
  void DrawEffect(ParticleEffect* effect);
  void FreeEffect(ParticleEffect* effect);
  // Frees every effect whose state is below 0 (once per frame, before the game's update).
  void Sweep();

  // Frame time of the next update: frames and seconds.
  void SetFrameTime(float frames, float seconds) {
    frameStep = frames;
    deltaTime = seconds;
  }

  // Internal operations of the engine and its kinds.
  ParticleEmitter* TakeEmitter();
  Particle* TakeParticle();
  void LinkEmitter(ParticleEffect* effect, ParticleEmitter* emitter);
  void FreeEmitter(ParticleEmitterLink* link, ParticleEffect* effect);
  void ReleaseEmitterRecord(ParticleEmitter* emitter);
  void FreeParticle(Particle* particle);
  void AppendParticle(ParticleEmitter* emitter, Particle* particle);
  ParticleEmitter* CreateGroup(ParticleSpawnContext& context);
  ParticleEmitter* CreateEmitter(ParticleSpawnContext& context);
  ParticleEmitter* CreateChildEmitter(ParticleSpawnContext& context);
  void EmitParticle(ParticleSpawnContext& context);
  void EmitFromParticle(ParticleEmitter* emitter, Particle* dying);
  float RandomFloat();
  Vec4 RandomDirection();
  Vec4 RandomConeDirection(float halfAngle);
  // Advances the generator and returns the new state.
  uint32_t NextRandom();
  uint32_t RandomState() const { return random_; }
  void SetRandomState(uint32_t state) { random_ = state; }

  ParticleEffect* FirstEffect() const { return firstEffect_; }
  int32_t LiveCount(int32_t pool) const;  // 0 effects, 1 links, 2 emitters, 3 particles

  float frameStep = 1.0f;
  float deltaTime = 0.016666668f;
  RenderCore* renderCore = nullptr;
  Vec4 drawReference = {0, 0, 0, 1};
  int32_t drawReferenceFlag = 0;
  float projectionScale[4] = {0, 0, 0, 0};
  PackedBlendState lowRezBlend[3] = {0x06210625, 0x02210225, 0x02650265};

  ParticleCreateOp createOps[kKindOps + 1] = {};
  ParticleUpdateOp updateOps[kKindOps + 1] = {};
  ParticleDrawOp drawOps[kKindOps] = {};
  ParticleModifierOp modifierOps[kModifierOps] = {};

 private:
  // A free ring of one pool: ring[i] points at a free record between take and give.
  struct Ring {
    void** records = nullptr;
    int32_t size = 0;
    int32_t take = 0;
    int32_t give = 0;
    int32_t live = 0;
    // Takes a record, or null when only the reserve entry is left.
    void* Take();
    void Give(void* record);
  };

  void FillDispatchTables();
  void InsertEffect(ParticleEffect* effect);
  void UnlinkEffect(ParticleEffect* effect);
  void ApplyModifiers(ParticleEffect* effect, const ParticleRecord* record, Particle* particle,
                      bool* missing);
  // Frees a half-built emitter with its children and sub-emitters.
  void DiscardEmitter(ParticleEmitter* emitter);
  // Drops every pointer of the effect's emitters to an emitter about to be freed.
  void ForgetEmitter(ParticleEmitter* emitter);
  void InitEmitter(ParticleEmitter* emitter, ParticleEffect* effect, const ParticleRecord* record);

  Ring effectRing_;
  Ring linkRing_;
  Ring emitterRing_;
  Ring particleRing_;
  ParticleEffect* firstEffect_ = nullptr;
  ParticleEffect* lastEffect_ = nullptr;
  uint32_t random_ = 0;
};

// Unit vector helpers shared by the kinds.
Vec4 ParticleNormalize(const Vec4& v);
Vec4 ParticleCross(const Vec4& a, const Vec4& b);
// v (x, y, z; w ignored) turned by the rotation part of m.
Vec4 ParticleTurn(const Vec4& v, const Mat44& m);
