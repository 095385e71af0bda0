#include "graphics/render/RenderCommandList.h"

#include <cstring>

namespace {

// Merges two sorted entry arrays into `out`; on equal keys the left array's entry goes first,
// which is what keeps every sort and merge stable.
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

void RenderCommandList::Sort() {
  const uint32_t count = EntryCount();
  if (count > 1) MergeSortEntryRange(0, count - 1);
}

void RenderCommandList::MergeSortEntryRange(uint32_t lo, uint32_t hi) {
  if (lo >= hi) return;
  const uint32_t mid = (lo + hi) >> 1;
  MergeSortEntryRange(lo, mid);
  MergeSortEntryRange(mid + 1, hi);
  MergeEntryRuns(lo, mid, hi);
}

void RenderCommandList::MergeEntryRuns(uint32_t lo, uint32_t mid, uint32_t hi) {
  MergeSortedEntryArrays(entries_ + lo, mid - lo + 1, entries_ + mid + 1, hi - mid, scratch_ + lo);
  std::memcpy(entries_ + lo, scratch_ + lo, (hi - lo + 1) * sizeof(RenderSortEntry));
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
