#pragma once
// Turns the option items and the clear condition of downloaded event-battle data into setup
// fields.
#include <cstdint>

#pragma pack(push, 1)
struct BattleOptionItem {
  uint16_t code;
  int16_t value;
  uint8_t reserved[12];
};
struct EventCondition {
  uint32_t code;
  int32_t threshold;
  uint32_t flags;
  int32_t word3;
  int32_t word4;
};
#pragma pack(pop)
static_assert(sizeof(BattleOptionItem) == 16);
static_assert(sizeof(EventCondition) == 20);

// Sets the 43-word option block to its defaults, then applies the items in order. Always 1.
int32_t DecodeBattleOptionItems(int32_t* options, const BattleOptionItem* items, int32_t count);

// Writes the statistic condition {statistic, threshold, mode, word, word} for an event condition.
void DecodeEventCondition(const EventCondition& source, int32_t* out);
