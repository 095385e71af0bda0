#pragma once
// Writes event-battle data: the "#BES" record of 360-byte event entries with their 48-byte
// battle tables, and the downloaded event file around it ("#EMB" with the record as item 0 and
// the event's pictures after it, compressed as "#EMZ").
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct EventRuleItem {
  uint16_t type;
  int16_t value;
};

struct EventBattle {
  int32_t stage;      // -1 drawn at random
  int32_t music;      // -1 the stage's music
  int32_t character;  // -1 drawn at random
  int32_t costume;
  int32_t colour;
  int32_t wordA;
  int32_t wordB;
  int32_t cpuLevel;
};

struct EventEntry {
  uint32_t conditionCode;   // bits 16-31 select, 4-15 group, 0-3 comparison
  uint32_t threshold;
  uint32_t conditionFlags;  // bit 1 reward amount passed on, bit 2 title passed on
  int32_t rewardAmount;
  int32_t rewardTitle;
  std::vector<EventRuleItem> playerRules;    // at most 7
  std::vector<EventRuleItem> opponentRules;  // at most 7
  int32_t rounds;
  int16_t roundTime;
  std::vector<EventBattle> battles;  // at most 13
};

constexpr size_t kBesEntrySize = 360;
constexpr size_t kBesBattleSize = 48;

Bytes WriteBes(const std::vector<EventEntry>& entries);
// The event file before encryption: "#EMZ" of an "#EMB" whose item 0 is the "#BES" record.
Bytes WriteEventFile(const std::vector<EventEntry>& entries, const std::vector<Bytes>& resources);
// The sample event's line of text (ASCII), the last strip of its pictures; the simulated
// service's ticker carries it too, so that both promise the same.
constexpr char kSampleEventLine[] = "Win three battles with two perfect rounds!";
// The sample event the simulated service offers.
std::vector<EventEntry> SampleEvents();
// Its pictures, the event file's first resource: a texture pack of one 512 x 256 texture whose
// four 64-pixel strips are, top to bottom, the event's title, its clear condition, its reward
// and its line of text, as the event layout's "title", "cond", "pay" and "text" nodes cut them.
Bytes SampleEventPictures();

}  // namespace datagen
