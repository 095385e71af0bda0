/*
 * Finds entries in loaded data blocks by reading header fields at fixed offsets through memcpy,
 * which needs no alignment of the block. It also checks with TableFits that the table reaches no
 * further than the block's end before any entry pointer is returned.
 */
#include "core/DataBlockLookup.h"

#include <cstring>

namespace {

constexpr uint32_t kTrackCountAt = 22;
constexpr uint32_t kTrackTableAt = 24;
constexpr uint32_t kTrackEntrySize = 12;
constexpr uint32_t kEffectCountAt = 36;
constexpr uint32_t kEffectTableAt = 40;
constexpr uint32_t kEffectEntrySize = 48;

template <typename T>
T ReadAt(const uint8_t* block, uint32_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof(T));
  return value;
}

// True when count entries of entrySize bytes at offset lie inside the block.
bool TableFits(uint32_t blockSize, uint32_t offset, uint64_t count, uint32_t entrySize) {
  // Subtracts only after offset <= blockSize and multiplies in 64 bits, so neither wraps: with
  // size 100 and offset 40, 5 entries of 12 fit, since 60 <= 60.
  return offset <= blockSize && count * entrySize <= blockSize - offset;
}

}  // namespace

const uint8_t* FindActionScriptTrack(const uint8_t* block, uint32_t blockSize, uint16_t trackType) {
  // The block must reach past the table offset field at bytes 24 to 27, which also covers the
  // count at byte 22.
  if (block == nullptr || blockSize < kTrackTableAt + 4) return nullptr;
  const uint16_t count = ReadAt<uint16_t>(block, kTrackCountAt);
  const uint32_t offset = ReadAt<uint32_t>(block, kTrackTableAt);
  if (offset == 0 || count == 0) return nullptr;
  if (!TableFits(blockSize, offset, count, kTrackEntrySize)) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = block + offset + i * kTrackEntrySize;
    if (ReadAt<uint16_t>(entry, 0) == trackType) return entry;
  }
  return nullptr;
}

const uint8_t* GetEffectEntry(int32_t index, const uint8_t* block, uint32_t blockSize) {
  if (block == nullptr || blockSize < kEffectTableAt + 4) return nullptr;
  const int32_t count = ReadAt<int32_t>(block, kEffectCountAt);
  const uint32_t offset = ReadAt<uint32_t>(block, kEffectTableAt);
  if (offset == 0 || index < 0 || index >= count) return nullptr;
  // Only the entries up to index are checked against the block, not the whole count.
  if (!TableFits(blockSize, offset, static_cast<uint64_t>(index) + 1, kEffectEntrySize)) {
    return nullptr;
  }
  return block + offset + static_cast<uint32_t>(index) * kEffectEntrySize;
}
