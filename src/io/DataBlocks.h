#pragma once
// The blocks that hold file data and codec output. Blocks of kind 0 are tagged with a name; blocks
// of kind 1 sit at the upper end of the game heap's arena and are kept by handle. Before the game
// heap is configured every block comes from the system allocator and counts as kind 0.
#include <cstddef>
#include <cstdint>

struct DataBlock {
  void* pointer = nullptr;
  uint32_t handle = 0;   // kind 1 only
  bool system = false;   // taken from the system allocator
};

bool DataHeapConfigured();
// A block of `size` bytes (at least one byte is taken, so that empty data still has a block);
// kind 1 falls back to kind 0 while the heap is not configured. False when no memory is left.
bool AllocDataBlock(const char* tag, size_t size, int kind, DataBlock* block);
// The block's bytes (a kind-1 block is looked up through its handle).
void* DataBlockPointer(const DataBlock& block);
void FreeDataBlock(DataBlock* block);
