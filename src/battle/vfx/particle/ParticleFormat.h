#pragma once
// The "#EME" particle effect block: a 96-byte header and a tree of records linked by offsets
// from the start of the block (0 = none). Every record starts with a 64-byte common part; groups,
// particles and modifiers add their own fields behind it. The engine reads the block in place.
#include <cstddef>
#include <cstdint>

#include "core/Result.h"

constexpr uint32_t kEmeMagic = 0x454D4523;  // "#EME"

// Record classes (high byte of the kind code) and kinds.
constexpr uint16_t kParticleClassMask = 0xFF00;
constexpr uint16_t kParticleClassGroup = 0x100;
constexpr uint16_t kParticleClassParticle = 0x200;
constexpr uint16_t kParticleClassModifier = 0x300;
constexpr uint16_t kParticleGroupPoint = 0x100;
constexpr uint16_t kParticleGroupCone = 0x101;
constexpr uint16_t kParticleGroupRect = 0x102;
constexpr uint16_t kParticleGroupRing = 0x103;
constexpr uint16_t kParticleBillboard = 0x200;
constexpr uint16_t kParticleRotatingBillboard = 0x201;
constexpr uint16_t kParticleStreak = 0x202;
constexpr uint16_t kParticleOrientedQuad = 0x203;
constexpr uint16_t kParticleTimer = 0x204;
constexpr uint16_t kModifierAccelerate = 0x300;
constexpr uint16_t kModifierDrift = 0x301;
constexpr uint16_t kModifierPointForce = 0x302;
constexpr uint16_t kModifierVortex = 0x303;
constexpr uint16_t kModifierPointAccelerate = 0x304;
constexpr uint16_t kModifierJitter = 0x305;

// Effect flags (header offset 16).
constexpr uint32_t kParticleEffectLit = 0x1;
constexpr uint32_t kParticleEffectMotionLag = 0x1000;

// Record flags. Several bits mean different things by class and kind.
constexpr uint32_t kRecordBlend = 0x1;           // particles
constexpr uint32_t kRecordRectEdge = 0x1;        // rectangle groups
constexpr uint32_t kRecordRingCircle = 0x1;      // ring groups
constexpr uint32_t kRecordModifierLocal = 0x1;   // modifiers
constexpr uint32_t kRecordAlphaTest = 0x2;       // particles
constexpr uint32_t kRecordRingEven = 0x2;        // ring groups, with kRecordRingCircle
constexpr uint32_t kRecordEffectSpace = 0x2;     // modifiers 0x300, 0x301, 0x303
constexpr uint32_t kRecordRandomSpin = 0x4;      // 0x201: random spin direction
constexpr uint32_t kRecordRandomOrient = 0x4;    // 0x203: random initial orientation
constexpr uint32_t kRecordRandomAxis = 0x8;      // 0x203
constexpr uint32_t kRecordTextured = 0x1000;
constexpr uint32_t kRecordLayerUv = 0x2000;
constexpr uint32_t kRecordUvScroll = 0x4000;
constexpr uint32_t kRecordFlipBook = 0x8000;
constexpr uint32_t kRecordFlipLoop = 0x10000;
constexpr uint32_t kRecordRandomFlipU = 0x20000;
constexpr uint32_t kRecordRandomFlipV = 0x40000;
constexpr uint32_t kRecordRandomFrame = 0x80000;
constexpr uint32_t kRecordFlipU = 0x100000;
constexpr uint32_t kRecordFlipV = 0x200000;
constexpr uint32_t kRecordZTest = 0x1000000;
constexpr uint32_t kRecordNoZWrite = 0x2000000;
constexpr uint32_t kRecordFixedPosition = 0x4000000;  // does not follow the effect position
constexpr uint32_t kRecordFixedRotation = 0x8000000;  // does not follow the effect rotation

// Blend kinds of particle records.
constexpr uint32_t kParticleBlendAlpha = 50;
constexpr uint32_t kParticleBlendAdditive = 162;
constexpr uint32_t kParticleBlendSubtractive = 674;

#pragma pack(push, 1)
struct ParticleEffectHeader {
  char magic[4];
  uint32_t type;  // upper 16 bits must be 1
  uint32_t reserved0;
  uint32_t firstRecord;
  uint32_t flags;
  uint8_t parameters[32];  // copied with the flags into the effect
  uint8_t reserved1[12];
  uint8_t blockB[32];  // copied into the effect unchanged
};

struct ParticleRecord {
  uint16_t reserved0;
  uint16_t kind;
  uint32_t flags;
  uint8_t reserved1[12];
  uint32_t firstChild;
  uint32_t nextSibling;
  uint32_t parent;
  float offset[4];    // modifiers: their vector
  float rotation[4];  // modifiers: strength, exponent (or the vortex axis)
};

struct ParticleGroupRecord {
  ParticleRecord common;
  float inheritance;
  float life;  // below 0 endless
  float delay;
  float distanceMin;
  float distanceRange;
  float speedMin;
  float speedRange;
  float limit;  // particles per child; -1 emits nothing
  float emissionsPerFrame;
  float shapeA;      // cone half angle (deg), rectangle width, ring tilt (deg)
  float shapeARate;  // per second
  float shapeB;      // rectangle height, ring radius
  float shapeBRate;
};

struct ParticleTextureLayer {
  int8_t texture;
  uint8_t reserved0;
  uint8_t minFilter;  // 1 point, 2 linear
  uint8_t magFilter;
  uint8_t addressU;  // 1 clamp, 2 wrap, 4 mirror
  uint8_t addressV;
  uint8_t reserved1[2];
  float uv[4];      // left u, top v, right u, bottom v
  float scroll[2];  // u and v per second
};

struct ParticleFlipFrame {
  float duration;
  float uv[4];
};

// Kinds 0x200 and 0x201.
struct ParticleBillboardRecord {
  ParticleRecord common;
  float cameraOffset;
  float inheritance;
  float life;
  float delay;
  float sizeMin;
  float sizeRange;
  float widthBirth;
  float widthDeath;
  float heightBirth;
  float heightDeath;
  float angleMin;
  float angleRange;
  float spinRate;
  uint32_t colorBirth;
  uint32_t colorDeath;
  uint32_t blend;
  float normalBend;
  uint16_t layerCount;
  uint16_t reserved0;
  ParticleTextureLayer layers[2];
  uint32_t reserved1;
  uint32_t frameCount;
};

struct ParticleStreakRecord {
  ParticleRecord common;
  float cameraOffset;
  float inheritance;
  float life;
  float delay;
  float lengthBirth;
  float lengthDeath;
  float tailWidthBirth;
  float tailWidthDeath;
  float headWidthBirth;
  float headWidthDeath;
  uint32_t tailColorBirth;
  uint32_t tailColorDeath;
  uint32_t headColorBirth;
  uint32_t headColorDeath;
  uint32_t blend;
  float normalBend;
  uint16_t layerCount;
  uint16_t reserved0;
  ParticleTextureLayer layers[2];
  uint32_t reserved1;
  uint32_t frameCount;
};

struct ParticleQuadRecord {
  ParticleRecord common;
  float spinAxis[3];
  float spinRate;
  float cameraOffset;
  float inheritance;
  float life;
  float delay;
  float sizeMin;
  float sizeRange;
  float widthBirth;
  float widthDeath;
  float heightBirth;
  float heightDeath;
  uint32_t colorBirth;
  uint32_t colorDeath;
  uint32_t blend;
  float normalBend;
  uint16_t layerCount;
  uint16_t reserved0;
  ParticleTextureLayer layers[2];
  uint32_t reserved1;
  uint32_t frameCount;
};

struct ParticleTimerRecord {
  ParticleRecord common;
  uint8_t reserved[56];
  float life;
  float delay;
};
#pragma pack(pop)

static_assert(sizeof(ParticleEffectHeader) == 96);
static_assert(offsetof(ParticleEffectHeader, firstRecord) == 12);
static_assert(offsetof(ParticleEffectHeader, flags) == 16);
static_assert(offsetof(ParticleEffectHeader, blockB) == 64);
static_assert(sizeof(ParticleRecord) == 64);
static_assert(offsetof(ParticleRecord, firstChild) == 20);
static_assert(offsetof(ParticleRecord, offset) == 32);
static_assert(offsetof(ParticleRecord, rotation) == 48);
static_assert(sizeof(ParticleGroupRecord) == 116);
static_assert(offsetof(ParticleGroupRecord, limit) == 92);
static_assert(offsetof(ParticleGroupRecord, shapeBRate) == 112);
static_assert(sizeof(ParticleTextureLayer) == 32);
static_assert(offsetof(ParticleTextureLayer, uv) == 8);
static_assert(sizeof(ParticleFlipFrame) == 20);
static_assert(offsetof(ParticleBillboardRecord, colorBirth) == 116);
static_assert(offsetof(ParticleBillboardRecord, blend) == 124);
static_assert(offsetof(ParticleBillboardRecord, layers) == 136);
static_assert(sizeof(ParticleBillboardRecord) == 208);
static_assert(offsetof(ParticleStreakRecord, tailColorBirth) == 104);
static_assert(offsetof(ParticleStreakRecord, blend) == 120);
static_assert(offsetof(ParticleStreakRecord, layers) == 132);
static_assert(sizeof(ParticleStreakRecord) == 204);
static_assert(offsetof(ParticleQuadRecord, spinRate) == 76);
static_assert(offsetof(ParticleQuadRecord, colorBirth) == 120);
static_assert(offsetof(ParticleQuadRecord, blend) == 128);
static_assert(offsetof(ParticleQuadRecord, layers) == 140);
static_assert(sizeof(ParticleQuadRecord) == 212);
static_assert(offsetof(ParticleTimerRecord, life) == 120);
static_assert(sizeof(ParticleTimerRecord) == 128);

// The flip-book frames that follow a particle record, or null for other kinds.
const ParticleFlipFrame* ParticleFrames(const ParticleRecord* record, uint32_t* count);
// Texture layers, their count and blend kind of a particle record (kinds 0x200-0x203).
const ParticleTextureLayer* ParticleLayers(const ParticleRecord* record, uint32_t* count);
uint32_t ParticleBlendKind(const ParticleRecord* record);

// A record of the block at an offset; null for 0.
inline const ParticleRecord* ParticleRecordAt(const ParticleEffectHeader* header, uint32_t offset) {
  if (offset == 0) return nullptr;
  return reinterpret_cast<const ParticleRecord*>(reinterpret_cast<const uint8_t*>(header) + offset);
}

// Checks a whole block once at load: the magic, every record reached from the header lies
// inside the bytes with its kind's fields and flip-book frames, every kind code is one of the
// valid ones, the tree holds no cycle and is at most 32 records deep, the texture layer count is
// 0-2 and a flip-book has frames. 0x80000002 otherwise.
Result CheckParticleData(const void* block, uint32_t size);
