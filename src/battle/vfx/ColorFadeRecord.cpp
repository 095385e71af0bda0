/*
 * Checks colour-fade bytes by copying the header and each key out with memcpy, so unaligned data
 * is read without misaligned pointers, before FadeKey indexes them in place.
 */
#include "battle/vfx/ColorFadeRecord.h"

#include <cstring>

bool CheckColorFadeRecord(const void* data, size_t size) {
  if (data == nullptr || size < sizeof(ColorFadeRecord)) return false;
  ColorFadeRecord record;
  std::memcpy(&record, data, sizeof(record));
  if (record.keyOffset % 4 != 0 || record.keyOffset > size) return false;
  if (record.keyCount > (size - record.keyOffset) / sizeof(ColorFadeKey)) return false;
  const uint8_t* keys = static_cast<const uint8_t*>(data) + record.keyOffset;
  for (uint32_t i = 0; i < record.keyCount; ++i) {
    ColorFadeKey key;
    std::memcpy(&key, keys + i * sizeof(ColorFadeKey), sizeof(key));
    // Written as a negated range test so that a NaN duration also fails.
    if (!(key.duration > 0.0f && key.duration < 32768.0f)) return false;
  }
  return true;
}
