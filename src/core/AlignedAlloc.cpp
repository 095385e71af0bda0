/*
 * Allocates and releases 64-byte-aligned system blocks; the release gets back the malloc pointer
 * from the offset byte stored just below the aligned pointer.
 */
#include "core/AlignedAlloc.h"

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t kAlignment = 64;
}

void* AllocAligned64(size_t size) {
  if (size > SIZE_MAX - kAlignment) return nullptr;
  auto* system = static_cast<uint8_t*>(std::malloc(size + kAlignment));
  if (system == nullptr) return nullptr;
  // A system address at 10 past a 64-byte boundary gives offset 54; one already on a boundary
  // gives 64, never 0.
  const size_t offset = kAlignment - reinterpret_cast<uintptr_t>(system) % kAlignment;
  uint8_t* aligned = system + offset;
  aligned[-1] = static_cast<uint8_t>(offset);
  return aligned;
}

void FreeAligned64(void* pointer) {
  if (pointer == nullptr) return;
  auto* aligned = static_cast<uint8_t*>(pointer);
  std::free(aligned - aligned[-1]);
}
