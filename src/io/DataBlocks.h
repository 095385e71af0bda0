#pragma once
// The blocks that hold file data and codec output. Blocks of kind 0 come from the game heap
// tagged with a name; blocks of kind 1 come from the upper end of its arena and are kept by
// handle. Before the game heap is configured every block comes from the system allocator and
// counts as kind 0.
#include <cstddef>
#include <cstdint>

struct HeapHandle;

struct DataBlock {
  void* pointer = nullptr;         // kind 0 and system blocks
  HeapHandle* handle = nullptr;    // kind 1
  bool system = false;             // taken from the system allocator
};

bool DataHeapConfigured();
// A block of `size` bytes (at least one byte is taken, so that empty data still has a block);
// kind 1 falls back to kind 0 while the heap is not configured. False when no memory is left.
bool AllocDataBlock(const char* tag, size_t size, int kind, DataBlock* block);
// The block's bytes (a kind-1 block is looked up through its handle).
void* DataBlockPointer(const DataBlock& block);
// Gives the block back by the rule that allocated it and empties it.
void FreeDataBlock(DataBlock* block);
