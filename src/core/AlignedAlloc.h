#pragma once
// 64-byte-aligned blocks straight from the system allocator. The block is n + 64 bytes; the
// returned pointer is the next 64-byte boundary above the system pointer (64 bytes above when that
// is aligned already), and the distance, 1..64, is kept in the byte just before it, so the block
// can be given back from the aligned pointer alone.
#include <cstddef>

// Null when the system has no block.
void* AllocAligned64(size_t size);

// Gives back a block of AllocAligned64; null is ignored.
void FreeAligned64(void* pointer);
