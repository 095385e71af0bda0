#pragma once
// The audio kit's heap: a first-fit allocator laid over a work area that the caller owns. The
// heap record itself lives at the start of the work area, so creating it allocates nothing.
// Every block carries a tag (the name of what it holds) for inspection. Safe to use from any
// thread: the kit allocates from the main thread, the feeder thread and its worker.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

class CriHeap {
 public:
  // Null when the work area is null or too small to hold the record and one block.
  static CriHeap* Create(void* work, size_t size);
  static void Destroy(CriHeap* heap);

  // A block of size bytes aligned to alignment (at least 16); null when the heap is exhausted.
  void* Alloc(size_t size, const char* tag, size_t alignment = 16);
  void Free(void* block);

  size_t GetFreeSize();        // sum of the free blocks' bytes
  uint32_t GetUsedBlockCount();
  // The tag given when block was allocated.
  static const char* GetTag(const void* block);

 private:
  struct Block;
  CriHeap(uint8_t* begin, uint8_t* end);
  Block* Next(Block* block) const;

  std::mutex mutex_;
  uint8_t* begin_;
  uint8_t* end_;
};

}  // namespace platform
