/*
 * A first-fit allocator over a caller's memory area. The CriHeap record sits at the area's start,
 * and the rest is a run of blocks in address order, stepped forward through size and back through
 * prevSize. Alloc splits the first free block that fits, Free merges a released block with free
 * neighbours, and both hold the mutex. In sanitizer builds, every byte except headers and live
 * user bytes stays poisoned.
 */
#include "platform/audio/CriHeap.h"

#include <sanitizer/asan_interface.h>

#include <new>

namespace platform {

// Header at the start of every block. The four bytes just before a user pointer hold its
// distance from the header, so a block can be found from what the caller holds.
struct CriHeap::Block {
  uint64_t size;      // the whole block, header included
  uint64_t prevSize;  // size of the block before, 0 for the first
  const char* tag;
  uint32_t used;
};

namespace {

// User pointers start at least this far into a block. The four bytes just before the user pointer
// hold the back offset.
constexpr size_t kHeaderSize = 32;
constexpr size_t kGranule = 16;
// A leftover smaller than this stays inside the allocated block instead of becoming a free block.
constexpr size_t kMinSplit = 64;

uintptr_t AlignUp(uintptr_t value, size_t alignment) {
  return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}

// In sanitizer builds only the headers and the bytes of live blocks may be touched: a read past
// a block's stated size, into a free block or after a release is reported like one of the
// system heap's. (Without the sanitizer these do nothing.)
void Poison(uintptr_t start, uintptr_t end) {
  if (end > start) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(start), end - start);
}
void Unpoison(uintptr_t start, uintptr_t end) {
  if (end > start) ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(start), end - start);
}

}  // namespace

CriHeap::CriHeap(uint8_t* begin, uint8_t* end) : begin_(begin), end_(end) {
  // The back offset sits at user minus 4, which is header offset 28 or later, so it must not
  // overlap used.
  static_assert(offsetof(Block, used) + sizeof(uint32_t) <= 28, "room for the back offset");
  Block* first = reinterpret_cast<Block*>(begin_);
  first->size = static_cast<uint64_t>(end_ - begin_);
  first->prevSize = 0;
  first->tag = nullptr;
  first->used = 0;
  Poison(reinterpret_cast<uintptr_t>(begin_) + kHeaderSize, reinterpret_cast<uintptr_t>(end_));
}

CriHeap* CriHeap::Create(void* work, size_t size) {
  if (work == nullptr) return nullptr;
  uint8_t* area = static_cast<uint8_t*>(work);
  uint8_t* end = area + size;
  // The record goes on a 64-byte boundary, blocks start after it on a 16-byte boundary, and the
  // end is rounded down to 16. An area leaving fewer than kMinSplit bytes for blocks is refused.
  uint8_t* recordAt = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(area), 64));
  uint8_t* begin = reinterpret_cast<uint8_t*>(
      AlignUp(reinterpret_cast<uintptr_t>(recordAt + sizeof(CriHeap)), kGranule));
  end = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end) & ~(kGranule - 1));
  if (begin >= end || static_cast<size_t>(end - begin) < kMinSplit) return nullptr;
  return new (recordAt) CriHeap(begin, end);
}

void CriHeap::Destroy(CriHeap* heap) {
  if (heap == nullptr) return;
  // Unpoisons the block range so the caller can reuse the memory; the work area itself stays the
  // caller's.
  Unpoison(reinterpret_cast<uintptr_t>(heap->begin_), reinterpret_cast<uintptr_t>(heap->end_));
  heap->~CriHeap();
}

CriHeap::Block* CriHeap::Next(Block* block) const {
  uint8_t* next = reinterpret_cast<uint8_t*>(block) + block->size;
  return next < end_ ? reinterpret_cast<Block*>(next) : nullptr;
}

void* CriHeap::Alloc(size_t size, const char* tag, size_t alignment) {
  if (alignment < kGranule) alignment = kGranule;
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  // Rejecting sizes larger than the region also keeps user + size from overflowing in the fit
  // test.
  if (size > static_cast<size_t>(end_ - begin_)) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Block* block = reinterpret_cast<Block*>(begin_); block != nullptr; block = Next(block)) {
    if (block->used != 0) continue;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // Example: a free block at 0x2000 of 0x200 bytes and a 40-byte request aligned to 16 give user
    // 0x2020 and need 0x50. The 0x1B0 bytes left are at least kMinSplit, so a new free block
    // starts at 0x2050.
    const uintptr_t user = AlignUp(start + kHeaderSize, alignment);
    const uint64_t need = AlignUp(user + size, kGranule) - start;
    if (need > block->size) continue;
    Unpoison(start, start + need);
    if (block->size - need >= kMinSplit) {
      Unpoison(start + need, start + need + kHeaderSize);
      Block* rest = reinterpret_cast<Block*>(start + need);
      rest->size = block->size - need;
      rest->prevSize = need;
      rest->tag = nullptr;
      rest->used = 0;
      // The block after rest records rest's size, so Free can step back from it.
      if (Block* after = Next(rest)) after->prevSize = rest->size;
      block->size = need;
    }
    block->used = 1;
    block->tag = tag;
    *reinterpret_cast<uint32_t*>(user - 4) = static_cast<uint32_t>(user - start);
    // Poisons the tail past size, so touching byte 40 of a 40-byte request is reported.
    Poison(user + size, start + block->size);
    return reinterpret_cast<void*>(user);
  }
  return nullptr;
}

void CriHeap::Free(void* pointer) {
  if (pointer == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const uintptr_t user = reinterpret_cast<uintptr_t>(pointer);
  // Recovers the header through the back offset written by Alloc; pointer must be one that Alloc
  // returned.
  Block* block = reinterpret_cast<Block*>(user - *reinterpret_cast<uint32_t*>(user - 4));
  block->used = 0;
  block->tag = nullptr;
  Poison(user, reinterpret_cast<uintptr_t>(block) + block->size);
  // Merges forward into a free successor first, then back into a free predecessor, updating the
  // following block's prevSize after each merge.
  if (Block* next = Next(block); next != nullptr && next->used == 0) {
    block->size += next->size;
    if (Block* after = Next(block)) after->prevSize = block->size;
  }
  if (block->prevSize != 0) {
    Block* prev = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(block) - block->prevSize);
    if (prev->used == 0) {
      prev->size += block->size;
      if (Block* after = Next(prev)) after->prevSize = prev->size;
    }
  }
}

// Sizes include headers, so an allocation of the returned size may not fit.
size_t CriHeap::GetFreeSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t total = 0;
  for (Block* block = reinterpret_cast<Block*>(begin_); block != nullptr; block = Next(block)) {
    if (block->used == 0) total += block->size;
  }
  return total;
}

uint32_t CriHeap::GetUsedBlockCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t count = 0;
  for (Block* block = reinterpret_cast<Block*>(begin_); block != nullptr; block = Next(block)) {
    if (block->used != 0) ++count;
  }
  return count;
}

// Finds the header the same way Free does; pointer must be a live pointer from Alloc.
const char* CriHeap::GetTag(const void* pointer) {
  const uintptr_t user = reinterpret_cast<uintptr_t>(pointer);
  const Block* block =
      reinterpret_cast<const Block*>(user - *reinterpret_cast<const uint32_t*>(user - 4));
  return block->tag;
}

}  // namespace platform
