#include "script/ScriptAllocator.h"

#include "core/Heap.h"

namespace {

Heap* g_scriptHeap = nullptr;
size_t g_memoryBudget = kScriptDefaultMemoryBudget;

bool Fits(const ScriptMemory* memory, size_t oldSize, size_t newSize) {
  for (; memory != nullptr; memory = memory->pool) {
    if (memory->used - oldSize + newSize > memory->budget) return false;
  }
  return true;
}

void Charge(ScriptMemory* memory, size_t oldSize, size_t newSize) {
  for (; memory != nullptr; memory = memory->pool) memory->used = memory->used - oldSize + newSize;
}

}  // namespace

void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize) {
  auto* memory = static_cast<ScriptMemory*>(userData);
  Heap* heap = memory->heap;
  if (block == nullptr) oldSize = 0;  // nothing held yet
  if (newSize == 0) {
    heap->FreePointer(block);
    Charge(memory, oldSize, 0);
    return nullptr;
  }
  if (newSize > oldSize && !Fits(memory, oldSize, newSize)) {
    memory->refused = true;
    return nullptr;
  }
  void* result = nullptr;
  if (block == nullptr) {
    HeapHandle* handle = heap->Allocate(newSize, kHeapFirstFit, nullptr, -1);
    result = handle != nullptr ? handle->pointer : nullptr;
  } else {
    result = heap->Reallocate(block, newSize, nullptr, -1);
    // Lua counts on a shrink never failing, and the heap moves every block it reallocates; when
    // no new block can be had the old one is still large enough.
    // Lua frees it later by the new size, so it is counted so.
    if (result == nullptr && newSize <= oldSize) result = block;
  }
  if (result != nullptr) Charge(memory, oldSize, newSize);
  return result;
}

void SetScriptHeap(Heap* heap) { g_scriptHeap = heap; }

Heap* GetScriptHeap() { return g_scriptHeap != nullptr ? g_scriptHeap : &Heap::Instance(); }

void SetScriptMemoryBudget(size_t bytes) {
  g_memoryBudget = bytes != 0 ? bytes : kScriptDefaultMemoryBudget;
}

size_t GetScriptMemoryBudget() { return g_memoryBudget; }
