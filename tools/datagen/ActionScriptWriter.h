#pragma once
// Writes action-script blocks: a header with the offset of the body-size table, the entry
// offset table, and entries of tracks whose ranges own one element each of the track's data.
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct ScriptRangeSpec {
  uint16_t start = 0;
  uint16_t end = 0;
  Bytes element;  // exactly the kind's element size
};

struct ScriptTrackSpec {
  uint16_t kind = 0;
  std::vector<ScriptRangeSpec> ranges;
};

struct ScriptEntrySpec {
  bool present = true;
  uint16_t boundary1 = 0;
  uint16_t boundary2 = 0;
  uint16_t boundary3 = 0;
  int16_t length = 1;
  uint32_t flags = 0;
  int16_t valueA = -1;
  int16_t valueB = 0;
  uint32_t valueC = 0;
  uint16_t attributes = 0;
  std::vector<ScriptTrackSpec> tracks;
};

// One row of a damage set: what a hit does to the character it reaches (damage in whole units,
// gauge gains, reaction, stop and shake frames, sounds, effects, pushback or launch arc).
struct DamageRowSpec {
  int16_t damage = 0;
  int16_t stunGain = 0;
  uint16_t reactionType = 8;  // 8: no reaction state
  int16_t reactionScript = -1;
  int16_t attackerStop = 0;
  int16_t defenderStop = 0;
  int16_t defenderShake = 0;
  int16_t voiceCue = -1;
  int16_t soundCues[2] = {-1, -1};
  int16_t effectGroups[2] = {-1, -1};
  int16_t comboScore = 0;
  int16_t superComboGain = -1;
  int16_t juggleStart = 0;
  int16_t reactionFrames = 0;
  float arc[4] = {};
  float arcSecond[4] = {};
};
using DamageSetSpec = std::vector<DamageRowSpec>;  // 12 rows; missing rows are defaults
Bytes DamageRowBytes(const DamageRowSpec& row);

struct ScriptBlockSpec {
  std::vector<ScriptEntrySpec> entries;
  // 28 records of six floats (body parts 0-23, push boxes 24-27); empty: no table.
  std::vector<float> sizeTable;
  // Damage sets, numbered in order; the attack boxes name them by index. Empty: no table.
  std::vector<DamageSetSpec> damageSets = {};
};

Bytes WriteActionScript(const ScriptBlockSpec& spec);

// Element builders of the common track kinds.
Bytes ConditionElement(uint16_t kind, uint16_t argument, int16_t entry, int16_t frame);
Bytes MotionElement(uint16_t motion, uint8_t layer, uint8_t flags, int16_t first, int16_t end);
Bytes BlendElement(int16_t kind, uint16_t id, const float rates[6]);
Bytes FlagElement(uint32_t bits);
Bytes SpeedElement(float speed);
Bytes MovementElement(float vx, float vy, uint32_t mode, float ax, float ay);
Bytes CommandElement(uint16_t kind, uint16_t argument, int32_t value);

struct BoxElementSpec {
  float offsetX = 0, offsetY = 0, offsetZ = 0;
  float halfWidth = 0.1f, halfLength = 0.1f;
  int8_t enableBit = -1;
  uint8_t pool = 1;
  uint8_t flags = 0;
  int8_t pointA = 0;
  int8_t pointB = -1;
  uint8_t hitData[5] = {};
  uint8_t hitLevel = 0;
  uint8_t hitLimit = 0;
  uint8_t passData[12] = {};
  int32_t damageSet = -1;  // 0 or more: written at record byte 40 over passData
};
Bytes BoxElement(const BoxElementSpec& box);

}  // namespace datagen
