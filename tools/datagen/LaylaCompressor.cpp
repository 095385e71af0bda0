/*
 * Packs a byte buffer into a "LAYLA" entry and returns it, or returns an empty buffer when packing
 * is not worthwhile or fails. The first kRaw bytes stay uncompressed and go to the entry's tail.
 * The rest are reversed and greedily LZ-coded into a bit string by Encode, which uses BitString
 * and PutLength. The entry is a 16-byte header, the bit string in reversed byte order, then the
 * raw block. Each entry is checked by decoding it in place with LaylaDecode.
 */
#include "tools/datagen/LaylaCompressor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/LaylaDecode.h"

namespace datagen {

namespace {

constexpr size_t kRaw = 256;
constexpr size_t kHeader = 16;
constexpr size_t kMinMatch = 3;
// Distances are stored as distance - 3 in 13 bits, so 3..8194 can be coded.
constexpr size_t kMaxDistance = 8194;  // offset 8191 + 3
constexpr int kChainLimit = 256;

// A big-endian bit string: the first bit written is the top bit of the first byte.
class BitString {
 public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  size_t bits_ = 0;
};

void PutLength(BitString& bits, size_t length) {
  // Length codes grow by stages: 20 gives 11, 111, then 20 - 13 = 7 in 5 bits. At 299 and above, a
  // 255 byte means more follows; 554 ends with bytes 255, 0.
  if (length <= 5) return bits.Put(static_cast<uint32_t>(length - 3), 2);
  bits.Put(3, 2);
  if (length <= 12) return bits.Put(static_cast<uint32_t>(length - 6), 3);
  bits.Put(7, 3);
  if (length <= 43) return bits.Put(static_cast<uint32_t>(length - 13), 5);
  bits.Put(31, 5);
  if (length <= 298) return bits.Put(static_cast<uint32_t>(length - 44), 8);
  bits.Put(255, 8);
  size_t rest = length - 299;
  while (rest >= 255) {
    bits.Put(255, 8);
    rest -= 255;
  }
  bits.Put(static_cast<uint32_t>(rest), 8);
}

// The multiply wraps in 32 bits, and the shift by 17 leaves a 15-bit index into head.
uint32_t Hash3(const uint8_t* p) { return (p[0] << 16 | p[1] << 8 | p[2]) * 2654435761u >> 17; }

// Greedy LZ over the reversed coded part: at position j a match copies from j - distance,
// possibly overlapping itself.
BitString Encode(const Bytes& reversed) {
  BitString bits;
  const size_t size = reversed.size();
  std::vector<int64_t> head(1 << 15, -1);
  std::vector<int64_t> previous(size, -1);
  auto insert = [&](size_t at) {
    if (at + kMinMatch > size) return;
    const uint32_t hash = Hash3(&reversed[at]);
    previous[at] = head[hash];
    head[hash] = static_cast<int64_t>(at);
  };
  size_t j = 0;
  while (j < size) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (j + kMinMatch <= size) {
      int64_t candidate = head[Hash3(&reversed[j])];
      for (int tries = 0; candidate >= 0 && tries < kChainLimit;
           ++tries, candidate = previous[static_cast<size_t>(candidate)]) {
        const size_t distance = j - static_cast<size_t>(candidate);
        if (distance > kMaxDistance) break;
        // Distances under 3 cannot be coded, so those candidates are skipped.
        if (distance < kMinMatch) continue;
        size_t length = 0;
        // The source index is always behind j + length, so overlapping copies compare correctly.
        while (j + length < size && reversed[j + length] == reversed[j + length - distance]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= kMinMatch) {
      bits.Put(1, 1);
      bits.Put(static_cast<uint32_t>(bestDistance - 3), 13);
      PutLength(bits, bestLength);
      // Each covered position is hashed so later matches can start inside this one.
      for (size_t k = 0; k < bestLength; ++k) insert(j + k);
      j += bestLength;
    } else {
      bits.Put(0, 1);
      bits.Put(reversed[j], 8);
      insert(j);
      ++j;
    }
  }
  return bits;
}

void PutLe32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes LaylaCompress(const Bytes& data) {
  if (data.size() <= kRaw) return {};
  // Holds data[size - 1] down to data[256]; the first 256 bytes are left out.
  Bytes reversed(data.rbegin(), data.rend() - kRaw);
  const Bytes bitString = Encode(reversed).Data();
  const size_t total = kHeader + bitString.size() + kRaw;
  // No saving, so the caller keeps the data uncompressed.
  if (total >= data.size()) return {};

  Bytes entry(total, 0);
  std::memcpy(entry.data(), "LAYLA\0\0\0", 8);
  PutLe32(entry, 8, static_cast<uint32_t>(data.size() - kRaw));
  PutLe32(entry, 12, static_cast<uint32_t>(bitString.size()));
  // The decoder reads the stream from its last byte backwards.
  std::reverse_copy(bitString.begin(), bitString.end(), entry.begin() + kHeader);
  // The original leading bytes sit after the bit string.
  std::memcpy(entry.data() + kHeader + bitString.size(), data.data(), kRaw);

  // The archive decodes the entry in place over itself; keep it only when that works.
  Bytes check(data.size(), 0);
  std::memcpy(check.data(), entry.data(), entry.size());
  // The raw block is copied out first because decoding into check can overwrite the entry's tail.
  std::vector<uint8_t> saved(check.begin() + static_cast<long>(entry.size() - kRaw),
                             check.begin() + static_cast<long>(entry.size()));
  const int64_t produced = LaylaDecode(check.data(), check.data() + entry.size() - kRaw,
                                       check.data() + kRaw, static_cast<uint32_t>(data.size() - kRaw));
  if (produced <= 0) return {};
  // The saved raw block goes back to the front, so check should now equal data byte for byte.
  std::memcpy(check.data(), saved.data(), kRaw);
  if (check != data) return {};
  return entry;
}

}  // namespace datagen
