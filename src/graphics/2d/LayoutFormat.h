#pragma once
// The ".ems" layout data: a header, a table of element records (a tree of named nodes) and a
// table of sprite records whose keyframe tracks animate each element's quad. Little-endian;
// every offset is a signed 32-bit byte offset from the start of the data, 0 meaning none.
#include <cstddef>
#include <cstdint>

constexpr int32_t kLayoutNameLength = 32;

#pragma pack(push, 1)
struct EmsHeader {
  uint8_t unread[12];
  int32_t elementCount;
  int32_t rootCount;  // elements 0 .. rootCount - 1 are the roots
  int32_t elementTable;
  int32_t spriteCount;
  int32_t spriteTable;
};
static_assert(sizeof(EmsHeader) == 32);
static_assert(offsetof(EmsHeader, elementCount) == 12);
static_assert(offsetof(EmsHeader, spriteTable) == 28);

struct EmsElement {
  uint32_t flags;
  int32_t firstChild;
  int32_t nextSibling;
  uint8_t unread0[4];
  int32_t sprite;
  int32_t index;
  uint8_t unread1[8];
  char name[kLayoutNameLength];
};
static_assert(sizeof(EmsElement) == 64);
static_assert(offsetof(EmsElement, sprite) == 16);
static_assert(offsetof(EmsElement, name) == 32);

struct EmsSprite {
  uint32_t flags;
  int32_t groups[4];  // track groups 1..4
  int32_t index;
  uint8_t unread0[4];
  int16_t length;
  uint8_t unread1[2];
  float rect[4];  // left, top, right, bottom
  char name[kLayoutNameLength];
};
static_assert(sizeof(EmsSprite) == 80);
static_assert(offsetof(EmsSprite, length) == 28);
static_assert(offsetof(EmsSprite, rect) == 32);
static_assert(offsetof(EmsSprite, name) == 48);

// A track inside a group: its key count and length, and where its keys and values lie.
struct EmsTrackHead {
  int16_t keyCount;
  int16_t length;
};
static_assert(sizeof(EmsTrackHead) == 4);

struct EmsTrackData {
  int32_t keys;  // 0 = track absent
  int32_t values;
};
static_assert(sizeof(EmsTrackData) == 8);

// Groups 1 and 2: two tracks each (group 1: scale, position; group 2: texture, colour).
struct EmsPairGroup {
  uint32_t flags;  // bit 0 loops the first track, bit 1 the second
  EmsTrackHead heads[2];
  uint8_t unread[4];
  EmsTrackData data[2];
};
static_assert(sizeof(EmsPairGroup) == 32);
static_assert(offsetof(EmsPairGroup, data) == 16);

// Group 3: child scale, child position, child colour; bits 3-5 copy tracks 1, 0 and 2.
struct EmsChildGroup {
  uint32_t flags;
  EmsTrackHead heads[3];
  uint8_t unread[8];
  EmsTrackData data[3];
};
static_assert(sizeof(EmsChildGroup) == 48);
static_assert(offsetof(EmsChildGroup, data) == 24);

// Group 4: the filter track.
struct EmsFilterGroup {
  uint32_t flags;
  EmsTrackHead head;
  EmsTrackData data;
};
static_assert(sizeof(EmsFilterGroup) == 16);

struct EmsKey {
  int16_t frame;
  uint16_t mode;  // 0 step, 1 linear, 2 Catmull-Rom
};
static_assert(sizeof(EmsKey) == 4);
#pragma pack(pop)

constexpr int32_t kEmsValueSize = 32;

// Key interpolation modes.
constexpr uint16_t kKeyStep = 0;
constexpr uint16_t kKeyLinear = 1;
constexpr uint16_t kKeyCatmullRom = 2;
