#pragma once
// The records of an "#EMA" motion file (little-endian): named animations of keyframe tracks for
// the nodes of a skeleton, a camera, a light or material parameters. The header's offsets count
// from the file start and so do the entries of the animation table; an animation's offsets count
// from its record, and a track's value-index array from the track.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kEmaMagic = 0x414D4523;  // "#EMA"

// Animation kinds.
constexpr int32_t kMotionSkeletal = 0;
constexpr int32_t kMotionCamera = 1;
constexpr int32_t kMotionLight = 2;
constexpr int32_t kMotionMaterial = 3;

// Track flags.
constexpr uint8_t kTrackAxisMask = 0x03;      // x, y, z, w lane
constexpr uint8_t kTrackAbsolute = 0x10;      // not inherited from the parent node
constexpr uint8_t kTrackWideFrames = 0x20;    // u16 key frames, else u8
constexpr uint8_t kTrackWideIndices = 0x40;   // u32 value indices, else u16

#pragma pack(push, 1)

struct EmaHeader {
  uint32_t magic;
  uint16_t byteOrder;       // 0xFFFE
  uint16_t animationTable;  // one u32 offset per animation
  uint32_t unused;
  uint32_t skeletonOffset;  // 0 = none
  uint16_t animationCount;
  uint16_t rows;            // component rows per node; at least 1 is used
};
static_assert(sizeof(EmaHeader) == 20);
static_assert(offsetof(EmaHeader, skeletonOffset) == 12);

struct AnimationRecord {
  uint16_t frameCount;
  uint16_t trackCount;
  uint32_t unused0;
  uint8_t kind;
  uint8_t lightType;
  uint16_t unused1;
  uint32_t nameOffset;   // 10 unread bytes, a u8 length, the characters
  uint32_t valueTable;   // f32 values
  // trackCount u32 track offsets follow
};
static_assert(sizeof(AnimationRecord) == 20);
static_assert(offsetof(AnimationRecord, kind) == 8);

struct TrackRecord {
  int16_t node;       // for material animations: the material block
  uint8_t component;  // row 0, 1 or 2; skeletal: translation, rotation in degrees, scale
  uint8_t flags;
  uint16_t keyCount;  // at least 2
  uint16_t indexArray;
  // keyCount key frames follow, ascending
};
static_assert(sizeof(TrackRecord) == 8);

#pragma pack(pop)
