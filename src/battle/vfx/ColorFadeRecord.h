#pragma once
// The colour-fade records of the visual-effect data: a header whose words at 0x20 name the record,
// its flags, its key count and the offset of its key table, and keys of 64 bytes, each a duration,
// an intensity, three colours and two words for the colour's user.
#include <cstddef>
#include <cstdint>

#include "core/Vec4.h"

// Record flags.
constexpr uint32_t kFadeGrowWithRepeats = 0x1;
constexpr uint32_t kFadeShrinkWithRepeats = 0x2;
constexpr uint32_t kFadeNoReplace = 0x10;
constexpr uint32_t kFadePaused = 0x100;
constexpr uint32_t kFadeSeveralKeys = 0x200;
constexpr uint32_t kFadeBackwards = 0x400;
constexpr uint32_t kFadeLoop = 0x800;
constexpr uint32_t kFadeNoDecay = 0x1000;

#pragma pack(push, 1)
struct ColorFadeKey {
  float duration;  // frames
  float intensity;
  float color1[4];
  float color2[4];
  float color3[4];
  uint32_t words[2];
};
static_assert(sizeof(ColorFadeKey) == 64);
static_assert(offsetof(ColorFadeKey, color1) == 8);
static_assert(offsetof(ColorFadeKey, words) == 56);

struct ColorFadeRecord {
  uint8_t reserved[0x20];
  uint32_t id;
  uint32_t flags;
  uint32_t keyCount;
  uint32_t keyOffset;  // from the record's start
};
static_assert(sizeof(ColorFadeRecord) == 0x30);
static_assert(offsetof(ColorFadeRecord, id) == 0x20);
static_assert(offsetof(ColorFadeRecord, keyOffset) == 0x2C);
#pragma pack(pop)

// The key i of a record (no range check: the record was checked when its data was bound).
inline const ColorFadeKey* FadeKey(const ColorFadeRecord* record, uint32_t i) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(record);
  return reinterpret_cast<const ColorFadeKey*>(base + record->keyOffset) + i;
}

// True when the record and its whole key table lie inside `size` bytes and every key's duration
// is a positive finite number of frames below 32768 (a key of no length would never end).
bool CheckColorFadeRecord(const void* data, size_t size);
