#pragma once
// The allocation function of every script state: Lua's blocks live in the game's heap, within a
// budget. A state keeps its ScriptMemory record as its allocator's user data: the heap it was
// made in (so its blocks always go back to the heap they came from) and the bytes it may hold.
// A state can also draw on a pool shared with other states (the states of one script host), so
// that many states together stay within a bound too.
#include <cstddef>

class Heap;

// Bytes of Lua's blocks that one state may hold; all states of one host may hold four times as
// much together. Stage scripts need a small fraction of it; a script that keeps allocating gets
// Lua's memory error instead of taking the game's heap.
constexpr size_t kScriptDefaultMemoryBudget = 4u << 20;
constexpr size_t kScriptHostBudgetStates = 4;

struct ScriptMemory {
  Heap* heap = nullptr;
  size_t budget = 0;  // bytes this record lets its states hold
  size_t used = 0;    // bytes they hold now
  ScriptMemory* pool = nullptr;  // a shared record charged as well, or null
  bool refused = false;          // a growth past a budget was refused at least once
};

// The lua_Alloc of the script states; userData is the state's ScriptMemory. A new size of 0
// frees the block (null is returned); a block without old contents is allocated first fit
// without a source tag; anything else is reallocated. A growth that would take the state (or its
// pool) past its budget fails like a shortage of the heap, and is recorded as refused; a shrink
// never fails. The heap refuses everything while it is not configured, so a state cannot be made
// before then.
void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize);

// The heap that new script states are made in: the game's heap (Heap::Instance) unless a tool
// or a test names another one. Null restores the game's heap.
void SetScriptHeap(Heap* heap);
Heap* GetScriptHeap();

// The budget of states made from now on (and of the pools of hosts made from now on, which hold
// four states' worth); a test or a tool may set another. 0 restores the default.
void SetScriptMemoryBudget(size_t bytes);
size_t GetScriptMemoryBudget();
