#pragma once
// The action-script block of a character's common file: a table of entries, each a timeline of
// tracks whose ranges of frames own one element of the track's data array. All little-endian.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ScriptBlockHeader {
  uint8_t reserved[6];
  uint16_t sizeTableOffset;  // 28 size records of the body, push boxes (character blocks)
  uint16_t entryCount;
  uint16_t reserved2;
  int32_t entryTableOffset;
};
static_assert(sizeof(ScriptBlockHeader) == 16);
static_assert(offsetof(ScriptBlockHeader, entryCount) == 8);
static_assert(offsetof(ScriptBlockHeader, entryTableOffset) == 12);

// Entry flags.
constexpr uint32_t kEntryKeepSpeed = 0x1;
constexpr uint32_t kEntryKeepVelocityX = 0x2;
constexpr uint32_t kEntryKeepVelocityY = 0x4;
constexpr uint32_t kEntryKeepAccelerationX = 0x10;
constexpr uint32_t kEntryKeepAccelerationY = 0x20;
constexpr uint32_t kEntryLoop = 0x80;
constexpr uint32_t kEntryIgnoresStop = 0x800;

struct ScriptEntryHeader {
  uint16_t boundary1;  // 0 means frame 0
  uint16_t boundary2;  // 0 means the length
  uint16_t boundary3;  // 0 means the length
  int16_t length;      // frames
  uint32_t flags;
  int16_t valueA;
  int16_t valueB;
  uint32_t valueC;
  uint16_t attributes;  // bits 4-7: hit class
  uint16_t trackCount;
  int32_t trackTableOffset;  // from the entry; 0 = none
};
static_assert(sizeof(ScriptEntryHeader) == 28);
static_assert(offsetof(ScriptEntryHeader, flags) == 8);
static_assert(offsetof(ScriptEntryHeader, valueC) == 16);
static_assert(offsetof(ScriptEntryHeader, trackTableOffset) == 24);

enum ScriptTrackKind : int32_t {
  kTrackCondition = 0,
  kTrackMotion = 1,
  kTrackBlend = 2,
  kTrackFlags = 3,
  kTrackSpeed = 4,
  kTrackMovement = 5,
  kTrackWindow = 6,
  kTrackBox = 7,
  kTrackMask = 8,
  kTrackKeyed = 9,
  kTrackCommand = 10,
  kTrackKeyedMask = 11,
  kTrackOpponent = 12,
  kTrackKindCount = 13,
};

struct ScriptTrack {
  uint16_t kind;  // the low byte selects the kind
  uint16_t rangeCount;
  int32_t rangeListOffset;  // from the track
  int32_t dataOffset;       // from the track
};
static_assert(sizeof(ScriptTrack) == 12);

struct ScriptRange {
  uint16_t start;
  uint16_t end;
};
static_assert(sizeof(ScriptRange) == 4);

struct ScriptConditionElement {
  uint16_t kind;
  uint16_t argument;
  int16_t entry;  // -1: the current entry
  int16_t frame;  // -1: the current time
};
static_assert(sizeof(ScriptConditionElement) == 8);

constexpr uint8_t kMotionWrap = 0x10;

struct ScriptMotionElement {
  uint16_t motion;
  uint8_t layer;
  uint8_t flags;
  int16_t firstFrame;
  int16_t endFrame;
};
static_assert(sizeof(ScriptMotionElement) == 8);

struct ScriptBlendElement {
  int16_t kind;
  uint16_t id;
  float rates[6];
};
static_assert(sizeof(ScriptBlendElement) == 28);

struct MovementRecord {
  float velocityX;
  float velocityY;
  float unused0;
  uint32_t mode;
  float accelerationX;
  float accelerationY;
  float unused1[2];
};
static_assert(sizeof(MovementRecord) == 32);
static_assert(offsetof(MovementRecord, mode) == 12);
static_assert(offsetof(MovementRecord, accelerationX) == 16);

struct ScriptCommandRecord {
  uint16_t kind;
  uint16_t argument;
  uint8_t data[28];
};
static_assert(sizeof(ScriptCommandRecord) == 32);

#pragma pack(pop)

// Size of one data element of a track kind; 0 for kinds above 12.
int32_t ScriptElementSize(int32_t kind);

// Checks a whole block against its size: header, entry table, every entry header, track table,
// range list and data array, so that the player never reads outside the block. Entries with
// offset 0 are absent. Returns 0 or 0x80000002.
int32_t ValidateScriptBlock(const void* block, int32_t size);

// The entry's header, or null when n is outside the table or the entry is absent.
const ScriptEntryHeader* GetScriptEntry(const void* block, int32_t n);
int32_t GetScriptEntryCount(const void* block);
