#include "script/ScriptAllocator.h"

#include "core/Heap.h"

namespace {

Heap* g_scriptHeap = nullptr;

}  // namespace

void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize) {
  Heap* heap = static_cast<Heap*>(userData);
  if (newSize == 0) {
    heap->FreePointer(block);
    return nullptr;
  }
  if (block == nullptr) {
    HeapHandle* handle = heap->Allocate(newSize, kHeapFirstFit, nullptr, -1);
    return handle != nullptr ? handle->pointer : nullptr;
  }
  void* moved = heap->Reallocate(block, newSize, nullptr, -1);
  // Lua counts on a shrink never failing, and the heap moves every block it reallocates; when
  // no new block can be had the old one is still large enough.
  if (moved == nullptr && newSize <= oldSize) return block;
  return moved;
}

void SetScriptHeap(Heap* heap) { g_scriptHeap = heap; }

Heap* GetScriptHeap() { return g_scriptHeap != nullptr ? g_scriptHeap : &Heap::Instance(); }
