#pragma once
// The game heap for fuzz targets whose code takes its blocks from it: a bounded arena, as the
// cabinet has, so that a stated size of gigabytes is refused at once instead of being allocated
// and cleared by the system. Configured once, on the first input.
#include <cstdint>
#include <cstdlib>

#include "core/Heap.h"

namespace fuzzheap {

inline void UseBoundedGameHeap(uint32_t arenaBytes) {
  static const bool configured = [arenaBytes] {
    const HeapConfig config{arenaBytes, 1u << 12, 0, 0, nullptr};
    if (Heap::Instance().Configure(&config) != kOk) std::abort();
    return true;
  }();
  (void)configured;
}

}  // namespace fuzzheap
