#pragma once
// The commands waiting for one node: their bytes back to back and where each one ends.
#include <cstdint>

struct JvsCommandQueue {
  int32_t count = 0;       // commands queued
  uint8_t ends[256] = {};  // ends[k + 1]: where command k ends in data
  uint8_t data[256] = {};

  void Clear() { count = 0; }
  int DataLength() const { return ends[count]; }
  // Appends one command; false when it does not fit (255 commands, or 256 bytes of data).
  bool Append(const uint8_t* bytes, int length);
  // The bytes of command k, or null.
  const uint8_t* Command(int k) const { return (k >= 0 && k < count) ? data + ends[k] : nullptr; }
};

inline bool JvsCommandQueue::Append(const uint8_t* bytes, int length) {
  if (length <= 0 || count >= 255) return false;
  int start = ends[count];
  if (start + length >= 256) return false;
  for (int i = 0; i < length; ++i) data[start + i] = bytes[i];
  ends[count + 1] = static_cast<uint8_t>(start + length);
  ++count;
  return true;
}
