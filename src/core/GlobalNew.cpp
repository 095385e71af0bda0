// The replaceable global allocation functions, all routed through NewTagged and ReleaseMemory.
#include "core/GlobalNew.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/AlignedAlloc.h"
#include "core/Heap.h"
#include "platform/system/ProgramStop.h"

constinit int g_heapReady = 0;
constinit uintptr_t g_heapArenaStart = 0xFEFEFEFE;
constinit uintptr_t g_heapArenaEnd = 0xFEFEFEFE;

namespace {

// Every block of the heap and of AllocAligned64 is aligned this far already.
constexpr size_t kNaturalAlignment = 64;

// Stricter alignments than the heap gives come from the system; their deletes carry the
// alignment, which tells them apart.
void* NewOverAligned(size_t size, std::align_val_t alignment) {
  const auto align = static_cast<size_t>(alignment);
  if (align <= kNaturalAlignment) return NewTagged(size, nullptr, -1);
  if (size > SIZE_MAX - align) return nullptr;
  const size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

// The plain forms of operator new serve code that cannot take a null block (standard containers,
// `new T` whose result goes straight into use): when no block is left the program stops with the
// out-of-memory code rather than let anything write through null. Code that is ready for a
// shortage asks with std::nothrow or NewTagged. A request of 0 bytes is null without stopping,
// as the heap gives it; nothing can be written through it.
void* BlockOrStop(void* block, size_t size) {
  if (block != nullptr || size == 0) return block;
  char text[96];
  std::snprintf(text, sizeof text, "out of memory: no block of %zu bytes is left", size);
  platform::StopProgram(static_cast<uint32_t>(kErrOutOfMemory), text);
}

void DeleteOverAligned(void* pointer, std::align_val_t alignment) {
  if (static_cast<size_t>(alignment) <= kNaturalAlignment) {
    ReleaseMemory(pointer);
    return;
  }
  std::free(pointer);
}

}  // namespace

void* NewTagged(size_t size, const char* file, int line) {
  if (g_heapReady) return Heap::Instance().AllocTagged(file, line, size);
  return AllocAligned64(size);
}

void ReleaseMemory(void* pointer) {
  if (pointer == nullptr) return;
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  if (address >= g_heapArenaStart && address <= g_heapArenaEnd) {
    if (g_heapReady) Heap::Instance().FreePointer(pointer);
    return;
  }
  FreeAligned64(pointer);
}

void ReleaseObjectMemory(void* pointer) { ReleaseMemory(pointer); }

void* operator new(std::size_t size) { return BlockOrStop(NewTagged(size, nullptr, -1), size); }
void* operator new[](std::size_t size) { return BlockOrStop(NewTagged(size, nullptr, -1), size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return NewTagged(size, nullptr, -1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return NewTagged(size, nullptr, -1);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return BlockOrStop(NewOverAligned(size, alignment), size);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return BlockOrStop(NewOverAligned(size, alignment), size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewOverAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewOverAligned(size, alignment);
}

void operator delete(void* pointer) noexcept { ReleaseMemory(pointer); }
void operator delete[](void* pointer) noexcept { ReleaseMemory(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { ReleaseMemory(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { ReleaseMemory(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { ReleaseMemory(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { ReleaseMemory(pointer); }
void operator delete(void* pointer, std::align_val_t alignment) noexcept {
  DeleteOverAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
  DeleteOverAligned(pointer, alignment);
}
void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  DeleteOverAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  DeleteOverAligned(pointer, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  DeleteOverAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  DeleteOverAligned(pointer, alignment);
}
