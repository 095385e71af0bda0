/*
 * Chooses each block's allocator when the block is made and records that choice in the block, so
 * FreeDataBlock follows the same rule even if the heap becomes ready in between.
 */
#include "io/DataBlocks.h"

#include <cstdlib>

#include "core/Heap.h"

bool DataHeapConfigured() { return Heap::Instance().IsReady(); }

bool AllocDataBlock(const char* tag, size_t size, int kind, DataBlock* block) {
  *block = DataBlock{};
  if (size == 0) size = 1;
  Heap& heap = Heap::Instance();
  if (!heap.IsReady()) {
    block->pointer = std::malloc(size);
    block->system = true;
    return block->pointer != nullptr;
  }
  if (kind == 1) {
    // kHeapLastFit takes the block from the arena's upper end; only the handle is kept, and
    // DataBlockPointer reads the pointer through it on each use.
    block->handle = heap.Allocate(size, kHeapLastFit, tag, -1);
    return block->handle != nullptr;
  }
  block->pointer = heap.AllocTagged(tag, -1, size);
  return block->pointer != nullptr;
}

void* DataBlockPointer(const DataBlock& block) {
  return block.handle != nullptr ? block.handle->pointer : block.pointer;
}

void FreeDataBlock(DataBlock* block) {
  if (block->system) {
    std::free(block->pointer);
  } else if (block->handle != nullptr) {
    Heap::Instance().FreeByHandle(block->handle);
  } else if (block->pointer != nullptr) {
    Heap::Instance().FreePointer(block->pointer);
  }
  *block = DataBlock{};
}
