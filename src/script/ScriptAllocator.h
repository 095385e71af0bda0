#pragma once
// The allocation function of every script state: Lua's blocks live in the game's heap. A state
// keeps the heap it was made in as its allocator's user data, so its blocks always go back to
// the heap they came from.
#include <cstddef>

class Heap;

// The lua_Alloc of the script states. userData is the Heap of the state. A new size of 0 frees
// the block (null is returned); a block without old contents is allocated first fit without a
// source tag; anything else is reallocated. The heap refuses everything while it is not
// configured, so a state cannot be made before then.
void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize);

// The heap that new script states are made in: the game's heap (Heap::Instance) unless a tool
// or a test names another one. Null restores the game's heap.
void SetScriptHeap(Heap* heap);
Heap* GetScriptHeap();
