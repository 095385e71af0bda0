#pragma once
// The "#BVS" effect table: event lists, effect groups and effect definitions with their
// parameter records, timed events and post-effect binding keys. Little-endian; relative offsets
// count from the start of the record that holds them, and 0 means absent.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kBvsMagic = 0x53564223;  // "#BVS"
constexpr int16_t kBvsVersion = -2;

#pragma pack(push, 1)
struct BvsHeader {
  char magic[4];
  int16_t version;
  uint8_t reserved0[2];
  uint32_t reserved1;
  int32_t listCount;
  uint32_t listOffset;  // from the table start
  int32_t groupCount;
  uint32_t groupOffset;
  int32_t definitionCount;
  uint32_t definitionOffset;
};

struct BvsEventList {
  char name[32];
  uint16_t number;
  uint16_t repeat;       // 0: not played for a character whose script has looped
  uint32_t fadeOffset;   // colour-fade data for the owner's player
  int32_t eventCount;
  uint32_t eventOffset;  // 32-byte events
};

struct BvsEvent {
  int32_t definitionOffset;  // 0 ends the list
  int32_t recordIndex;
  int32_t node;
  float probability;
  uint8_t reserved[16];
};

struct BvsGroup {
  char name[32];
  uint16_t number;
  uint16_t queuedValue;  // queued for the opponent player; 0 = none
  int32_t memberCount;
  uint32_t memberOffset;
};

struct BvsMember {
  int32_t definitionOffset;  // 0 skips the member
  int32_t recordIndex;
  float probability;
  int32_t node;  // 0 or more replaces the caller's node
  uint8_t reserved[16];
};

struct BvsDefinition {
  char name[32];
  uint32_t id;
  int32_t recordCount;
  uint32_t recordOffset;  // 48-byte parameter records
};

// Read by the effect instances.
struct VfxParamRecord {
  uint32_t flags;
  int32_t lightIndex;   // light motion in the source's ".light.emb"
  int32_t loopIndex;    // last animation index for holding
  int32_t bindingKind;  // post-effect binding 0-5
  int32_t keyCount;     // in 32-byte units
  uint32_t keyOffset;
  int32_t eventCount;
  uint32_t eventOffset;
  uint8_t kindSpecific[16];
};

struct VfxTimedEvent {
  float time;  // frames; -1 fires when the instance ends
  int32_t value;  // effect id or effect number
  int32_t kind;   // 0 spawn the id, 1 play the event list, 2 play the effect group
  uint8_t reserved[20];
};
#pragma pack(pop)

static_assert(sizeof(BvsHeader) == 36);
static_assert(offsetof(BvsHeader, listCount) == 12 && offsetof(BvsHeader, definitionOffset) == 32);
static_assert(sizeof(BvsEventList) == 48 && offsetof(BvsEventList, eventOffset) == 44);
static_assert(sizeof(BvsEvent) == 32 && offsetof(BvsEvent, probability) == 12);
static_assert(sizeof(BvsGroup) == 44 && offsetof(BvsGroup, memberOffset) == 40);
static_assert(sizeof(BvsMember) == 32 && offsetof(BvsMember, node) == 12);
static_assert(sizeof(BvsDefinition) == 44 && offsetof(BvsDefinition, recordOffset) == 40);
static_assert(sizeof(VfxParamRecord) == 48 && offsetof(VfxParamRecord, eventOffset) == 28);
static_assert(sizeof(VfxTimedEvent) == 32);

constexpr uint32_t kVfxBindingKeySize = 32;
