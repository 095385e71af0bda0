/*
 * Resolves damage sets inside an action-script block through bounds-checked offsets, and checks a
 * block by resolving the set named by every attack-box record in its box tracks. All reads go
 * through memcpy, so no field needs aligned storage.
 */
#include "battle/chara/DamageData.h"

#include <cstring>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ScriptBox.h"
#include "core/Result.h"

namespace {

bool Inside(int64_t offset, int64_t length, int64_t size) {
  // Summed in 64 bits, so offset + length cannot wrap for 32-bit inputs.
  return offset >= 0 && length >= 0 && offset + length <= size;
}

int32_t ReadS32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Every box record of one box track names a set that resolves.
bool CheckBoxTrack(const uint8_t* base, uint32_t size, const uint8_t* trackAt) {
  ScriptTrack track;
  std::memcpy(&track, trackAt, sizeof track);
  if ((track.kind & 0xFF) != kTrackBox) return true;
  const uint8_t* data = trackAt + track.dataOffset;
  for (int32_t j = 0; j < track.rangeCount; ++j) {
    ScriptBoxRecord record;
    std::memcpy(&record, data + j * sizeof(ScriptBoxRecord), sizeof record);
    // Records outside pools 1-3 are not attack boxes and name no set.
    if (record.pool == 0 || record.pool > 3) continue;
    const int32_t set = ReadS32(reinterpret_cast<const uint8_t*>(&record) + kBoxDamageSetAt);
    if (FindDamageSet(base, size, set) == nullptr) return false;
  }
  return true;
}

}  // namespace

const DamageRow* FindDamageSet(const void* block, uint32_t size, int32_t set) {
  if (block == nullptr || set < 0) return nullptr;
  const auto* base = static_cast<const uint8_t*>(block);
  if (!Inside(kDamageTableOffsetAt, 4, size)) return nullptr;
  const int32_t table = ReadS32(base + kDamageTableOffsetAt);
  if (table <= 0) return nullptr;
  // Computed in 64 bits so a large set cannot wrap. For example, table 0x100 and set 3 read the
  // entry at 0x10C, and an entry of 0x400 needs bytes 0x400 up to 0x700 to lie inside the block.
  const int64_t entryAt = int64_t{table} + int64_t{set} * 4;
  if (!Inside(entryAt, 4, size)) return nullptr;
  const int32_t at = ReadS32(base + entryAt);
  if (at <= 0 || !Inside(at, kDamageSetSize, size)) return nullptr;
  return reinterpret_cast<const DamageRow*>(base + at);
}

int32_t CheckDamageSets(const void* block, uint32_t size) {
  const int32_t entries = GetScriptEntryCount(block);
  const auto* base = static_cast<const uint8_t*>(block);
  for (int32_t i = 0; i < entries; ++i) {
    const ScriptEntryHeader* entry = GetScriptEntry(block, i);
    // The first failing box track fails the whole block.
    if (entry == nullptr || entry->trackCount == 0) continue;
    const auto* tracks = reinterpret_cast<const uint8_t*>(entry) + entry->trackTableOffset;
    for (int32_t t = 0; t < entry->trackCount; ++t) {
      if (!CheckBoxTrack(base, size, tracks + t * sizeof(ScriptTrack))) return kErrBadData;
    }
  }
  return kOk;
}
