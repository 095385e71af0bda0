#include "io/DataBlocks.h"

#include <cstdlib>

// The game heap is not part of this library yet: every block is a system block, which is the
// documented behaviour of an unconfigured heap.
bool DataHeapConfigured() { return false; }

bool AllocDataBlock(const char* /*tag*/, size_t size, int /*kind*/, DataBlock* block) {
  *block = DataBlock{};
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) return false;
  block->pointer = pointer;
  block->system = true;
  return true;
}

void* DataBlockPointer(const DataBlock& block) { return block.pointer; }

void FreeDataBlock(DataBlock* block) {
  if (block->system) std::free(block->pointer);
  *block = DataBlock{};
}
