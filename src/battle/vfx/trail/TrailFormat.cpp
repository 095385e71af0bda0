/*
 * Validates a "#BTR" block once, before TrailItemAt and the generator index into it without
 * further checks. CheckTrailData copies the header and each 192-byte item out with memcpy, then
 * hands each layer offset, counted from its item, to CheckLayer, which checks the layer's fixed
 * part and the extra bytes its UV mode needs. Every range test goes through Fits with 64-bit
 * offsets.
 */
#include "battle/vfx/trail/TrailFormat.h"

#include <cstring>

namespace {

// Tests at first, then compares with the room left, so at + bytes is never formed: size 100, at
// 90, bytes 20 fails since 20 > 10.
bool Fits(uint32_t size, uint64_t at, uint64_t bytes) { return at <= size && bytes <= size - at; }

// Comparisons with NaN are false, so a NaN value fails too.
bool FramesOk(float v) { return v >= 0.0f && v <= kTrailMaxFrames; }

bool CheckLayer(const uint8_t* bytes, uint32_t size, uint64_t at) {
  // The 12 bytes through uvMode must exist; a layer near the block's end is copied only that far,
  // the rest zeroed.
  if (!Fits(size, at, 12)) return false;
  TrailTextureLayer layer;
  std::memset(&layer, 0, sizeof layer);
  std::memcpy(&layer, bytes + at, Fits(size, at, sizeof layer) ? sizeof layer : 12);
  if (layer.uvMode == 0) return Fits(size, at + 12, 16);
  if (layer.uvMode == 1) return Fits(size, at + 12, 8);
  if (layer.uvMode != 2) return true;
  const uint64_t table = at + 12;
  if (!Fits(size, table, sizeof(TrailUvKeyTable))) return false;
  TrailUvKeyTable keys;
  std::memcpy(&keys, bytes + table, sizeof keys);
  // A table without keys passes; keys count from the table start.
  if (keys.keyCount <= 0) return true;
  if (keys.keyOffset <= 0) return false;
  return Fits(size, table + static_cast<uint64_t>(keys.keyOffset), static_cast<uint64_t>(keys.keyCount) * sizeof(TrailUvKey));
}

}  // namespace

// No checks: i must lie within itemCount of a block that passed CheckTrailData.
const TrailItem* TrailItemAt(const TrailHeader* header, int32_t i) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(header);
  return reinterpret_cast<const TrailItem*>(bytes + header->itemOffset + static_cast<int64_t>(i) * sizeof(TrailItem));
}

Result CheckTrailData(const void* block, uint32_t size) {
  if (block == nullptr || size < sizeof(TrailHeader)) return kErrBadData;
  const auto* bytes = static_cast<const uint8_t*>(block);
  TrailHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (std::memcmp(h.magic, "#BTR", 4) != 0 || h.version != kBtrVersion || h.itemCount < 0) return kErrBadData;
  if (h.itemCount == 0) return kOk;
  if (h.itemOffset < 0 || !Fits(size, static_cast<uint64_t>(h.itemOffset), static_cast<uint64_t>(h.itemCount) * sizeof(TrailItem))) {
    return kErrBadData;
  }
  for (int32_t i = 0; i < h.itemCount; ++i) {
    const uint64_t at = static_cast<uint64_t>(h.itemOffset) + static_cast<uint64_t>(i) * sizeof(TrailItem);
    TrailItem item;
    std::memcpy(&item, bytes + at, sizeof item);
    if (!FramesOk(item.duration) || !FramesOk(item.life) || item.subdivisions > kTrailMaxSubdivisions) return kErrBadData;
    if (item.layerCount < 0 || item.layerCount > 2) return kErrBadData;
    for (int32_t j = 0; j < item.layerCount; ++j) {
      if (item.layerOffset[j] <= 0 || !CheckLayer(bytes, size, at + static_cast<uint64_t>(item.layerOffset[j]))) {
        return kErrBadData;
      }
    }
  }
  return kOk;
}
