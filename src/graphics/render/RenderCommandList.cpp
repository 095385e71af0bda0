#include "graphics/render/RenderCommandList.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kKeyBytes = sizeof(DrawSortKey);

uint32_t KeyByte(DrawSortKey key, uint32_t byte) { return key >> (byte * 8) & 0xFF; }

// Moves `count` entries from `from` to `to` ordered by one key byte, equal bytes in their order
// in `from`. `counts` holds how many keys have each byte value; it is used up as the cursors.
void DistributeByKeyByte(const RenderSortEntry* from, RenderSortEntry* to, uint32_t count,
                         uint32_t byte, uint32_t* counts) {
  uint32_t position = 0;
  for (uint32_t value = 0; value < 256; ++value) {
    const uint32_t keys = counts[value];
    counts[value] = position;
    position += keys;
  }
  for (uint32_t i = 0; i < count; ++i) to[counts[KeyByte(from[i].key, byte)]++] = from[i];
}

// Merges two sorted entry arrays into `out`; on equal keys the left array's entry goes first,
// which is what keeps a merge into the frame list stable.
void MergeSortedEntryArrays(const RenderSortEntry* left, uint32_t leftCount,
                            const RenderSortEntry* right, uint32_t rightCount,
                            RenderSortEntry* out) {
  uint32_t l = 0;
  uint32_t r = 0;
  while (l < leftCount && r < rightCount) {
    if (right[r].key < left[l].key) {
      *out++ = right[r++];
    } else {
      *out++ = left[l++];
    }
  }
  while (l < leftCount) *out++ = left[l++];
  while (r < rightCount) *out++ = right[r++];
}

}  // namespace

Result RenderCommandList::Init(void* buffer, uint32_t words, uint32_t entries) {
  if (buffer == nullptr || entries == 0) return kRenderListFailure;
  if (reinterpret_cast<uintptr_t>(buffer) % alignof(RenderSortEntry) != 0) {
    return kRenderListFailure;
  }
  // An odd word count would leave the entries misaligned; the last word is given up instead.
  words &= ~1u;
  commandBytes_ = words * 4;
  entryBytes_ = entries * static_cast<uint32_t>(sizeof(RenderSortEntry));
  commands_ = static_cast<uint32_t*>(buffer);
  entries_ = reinterpret_cast<RenderSortEntry*>(commands_ + words);
  scratch_ = entries_ + entries;
  Rewind();
  return kOk;
}

void RenderCommandList::Rewind() {
  cursor_ = commands_;
  entryCursor_ = entries_;
}

// A stable least-significant-digit radix sort: one counting pass per key byte, lowest byte
// first, each moving the entries between the entry and scratch areas in key-byte order while
// keeping the order of entries with equal bytes. A byte that every key shares is skipped (within
// one context the level and layer bytes often are). Each pass costs the same per entry at any
// count, where a merge sort's passes over the whole list grow as log2 of the count.
void RenderCommandList::Sort() {
  const uint32_t count = EntryCount();
  if (count < 2) return;
  uint32_t counts[kKeyBytes][256] = {};
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t byte = 0; byte < kKeyBytes; ++byte) {
      ++counts[byte][KeyByte(entries_[i].key, byte)];
    }
  }
  RenderSortEntry* from = entries_;
  RenderSortEntry* to = scratch_;
  for (uint32_t byte = 0; byte < kKeyBytes; ++byte) {
    if (counts[byte][KeyByte(from[0].key, byte)] == count) continue;
    DistributeByKeyByte(from, to, count, byte, counts[byte]);
    std::swap(from, to);
  }
  if (from != entries_) std::memcpy(entries_, from, count * sizeof(RenderSortEntry));
}

Result RenderCommandList::MergeFrom(const RenderCommandList& source) {
  if (entries_ == nullptr) return kRenderListFailure;
  uint32_t count = source.EntryCount();
  Result result = kOk;
  if (count > FreeEntries()) {
    // The frame list is full: keep what it holds and the source's lowest keys.
    count = FreeEntries();
    result = kRenderListFailure;
  }
  if (count == 0) return result;
  const uint32_t own = EntryCount();
  if (own == 0) {
    std::memcpy(entries_, source.entries_, count * sizeof(RenderSortEntry));
  } else {
    MergeSortedEntryArrays(entries_, own, source.entries_, count, scratch_);
    std::memcpy(entries_, scratch_, (own + count) * sizeof(RenderSortEntry));
  }
  entryCursor_ += count;
  return result;
}
