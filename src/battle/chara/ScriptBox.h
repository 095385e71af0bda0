#pragma once
// The box an action script's box track asks for, and the caller data every box a battle object
// allocates from its pools carries.
#include <cstddef>
#include <cstdint>

#include "core/Vec4.h"

class BattleObject;

constexpr uint8_t kBoxOffsetInWorldAxes = 0x01;

#pragma pack(push, 1)
struct ScriptBoxRecord {
  float offsetX;  // negated for a mirrored owner
  float offsetY;
  float offsetZ;
  float halfWidth;   // absolute value; below 2^-23 it becomes 0.15
  float halfLength;  // same rule
  uint8_t hitData[5];  // read by the collision passes
  int8_t enableBit;    // bit of the owner's box-enable mask; negative = always enabled
  uint8_t pool;        // 0..3: the box's kind
  uint8_t hitLevel;    // read by the collision passes
  uint8_t flags;       // bit 0: offset in world axes
  uint8_t hitLimit;    // read by the collision passes
  int8_t pointA;
  int8_t pointB;  // negative: the same as point A
  uint8_t passData[12];  // read by the collision passes
};
#pragma pack(pop)
static_assert(sizeof(ScriptBoxRecord) == 44);
static_assert(offsetof(ScriptBoxRecord, hitData) == 20);
static_assert(offsetof(ScriptBoxRecord, enableBit) == 25);
static_assert(offsetof(ScriptBoxRecord, flags) == 28);
static_assert(offsetof(ScriptBoxRecord, pointA) == 30);
static_assert(offsetof(ScriptBoxRecord, passData) == 32);

struct ScriptBoxData {
  Vec4 motionDirection;  // unit motion of the box's point since the last frame
  BattleObject* owner;
  ScriptBoxRecord record;
  int32_t key;  // (entry index << 16) + range index
  int16_t hitClass;
  int16_t counter;
  int32_t fresh;  // 1 just created, 0 refreshed
  int32_t spare;
};

// Half sizes of script and body boxes: the absolute value, 0.15 when (nearly) zero.
float BoxHalfSize(float value);
