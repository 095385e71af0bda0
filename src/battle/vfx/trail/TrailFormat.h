#pragma once
// The "#BTR" trail block: a header and N items of 192 bytes, one ribbon each, with up to two
// texture layers whose UV rectangle is fixed, scrolls or follows a key table. Offsets of items
// count from the block start, offsets of layers from their item.
#include <cstddef>
#include <cstdint>

#include "core/Result.h"

constexpr uint32_t kBtrMagic = 0x52544223;  // "#BTR"
constexpr int16_t kBtrVersion = -2;

// Item flags.
constexpr uint32_t kTrailBlendKindMask = 0xF;
constexpr uint32_t kTrailBlend = 1u << 4;
constexpr uint32_t kTrailAlphaTest = 1u << 5;
constexpr uint32_t kTrailZWrite = 1u << 6;
constexpr uint32_t kTrailZTest = 1u << 7;
constexpr uint32_t kTrailFaceCamera = 1u << 8;
constexpr uint32_t kTrailTent = 1u << 9;
constexpr uint32_t kTrailHoldAges = 1u << 10;
constexpr uint32_t kTrailWave = 1u << 11;
constexpr uint32_t kTrailWidthByPosition = 1u << 12;
constexpr uint32_t kTrailDriftByPosition = 1u << 13;
constexpr uint32_t kTrailTileIntervals = 1u << 16;
constexpr uint32_t kTrailFixUv = 1u << 17;
constexpr uint32_t kTrailMirrored = 1u << 28;

#pragma pack(push, 1)
struct TrailHeader {
  char magic[4];
  int16_t version;
  uint8_t reserved[6];
  int32_t itemCount;
  int32_t itemOffset;
};

struct TrailItem {
  uint32_t flags;
  int16_t node1;  // the body point followed
  int16_t node2;  // the body point that gives the drift direction
  int32_t format;
  float normalBend;
  float colorA[4];
  float colorB[4];
  float width;  // half width
  float drift;
  float wave;
  uint8_t reserved0[4];
  float colorAEnd[4];
  float colorBEnd[4];
  float widthEnd;
  float driftEnd;
  float waveEnd;
  uint8_t reserved1[4];
  float offset[4];
  float rotation[3];
  uint8_t reserved2[4];
  float delay;
  float interval;
  float duration;
  float life;
  int16_t subdivisions;
  int16_t layerCount;
  int32_t layerOffset[2];
  float tangentScale;
  float cameraPull;
  float waveFrequency;
  uint8_t reserved3[8];
};

struct TrailTextureLayer {
  uint8_t reserved0;
  uint8_t texture;
  uint8_t address;  // bits 4-7 u, 0-3 v: 0 wrap, 1 mirror, 2 clamp
  uint8_t filter;   // bits 4-7 minification, 0-3 magnification: 0 none, 1 point, 2 linear
  uint8_t reserved1[6];
  uint16_t uvMode;  // 0 fixed rectangle, 1 scrolling, 2 key table
  float data[4];    // rectangle, speeds, or the key table
};

struct TrailUvKeyTable {
  float period;
  uint8_t reserved[6];
  int16_t keyCount;
  int32_t keyOffset;  // from the table start
};

struct TrailUvKey {
  float time;
  float rect[4];  // u offset, v offset, u span, v span
};
#pragma pack(pop)

static_assert(sizeof(TrailHeader) == 20);
static_assert(offsetof(TrailHeader, itemCount) == 12);
static_assert(sizeof(TrailItem) == 192);
static_assert(offsetof(TrailItem, format) == 8);
static_assert(offsetof(TrailItem, colorAEnd) == 64);
static_assert(offsetof(TrailItem, offset) == 112);
static_assert(offsetof(TrailItem, rotation) == 128);
static_assert(offsetof(TrailItem, delay) == 144);
static_assert(offsetof(TrailItem, subdivisions) == 160);
static_assert(offsetof(TrailItem, layerOffset) == 164);
static_assert(offsetof(TrailItem, waveFrequency) == 180);
static_assert(sizeof(TrailTextureLayer) == 28);
static_assert(offsetof(TrailTextureLayer, uvMode) == 10);
static_assert(sizeof(TrailUvKeyTable) == 16);
static_assert(sizeof(TrailUvKey) == 20);

// The longest emission duration and point life accepted, in frames, and the most samples between
// two recorded points: the point ring and the vertex buffer of a segment are sized from them.
constexpr float kTrailMaxFrames = 600.0f;
constexpr int16_t kTrailMaxSubdivisions = 64;

// Checks a whole block once at load: magic, version, a non-negative item count with every item
// inside the bytes, at most two layers per item each inside its item's data with its rectangle,
// speeds or key table and keys, durations and lives from 0 to kTrailMaxFrames, at most
// kTrailMaxSubdivisions. 0x80000002 otherwise.
Result CheckTrailData(const void* block, uint32_t size);
const TrailItem* TrailItemAt(const TrailHeader* header, int32_t i);
