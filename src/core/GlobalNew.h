#pragma once
// The program's allocation path. Once the Heap singleton is configured, every operator new takes a
// block of its arena. Before that, and after the arena is given back, allocations are
// AllocAligned64 system blocks. When no block is left, NewTagged and the std::nothrow forms
// return null for callers that are ready for it; the plain forms stop the program with the
// out-of-memory code and a message (a request of 0 bytes is null once the heap serves). A release looks at where the pointer lies: inside the arena it goes
// to the heap (and is ignored once the heap is no longer ready), anywhere else it is a system block.
#include <cstddef>
#include <cstdint>

// Written only by the Heap singleton: its arena bounds (first and one-past-last byte, both
// 0xFEFEFEFE before the heap is configured) and its ready flag. Constant-initialised, so they are
// valid for allocations made while static objects are still being built.
extern int g_heapReady;
extern uintptr_t g_heapArenaStart;
extern uintptr_t g_heapArenaEnd;

// An allocation tagged with the requester's file and line, which the heap's error callback
// receives when no block fits. operator new is NewTagged(size, nullptr, -1).
void* NewTagged(size_t size, const char* file, int line);

// The release behind operator delete; null is ignored.
void ReleaseMemory(void* pointer);
// The same release, for an object that deletes itself.
void ReleaseObjectMemory(void* pointer);
