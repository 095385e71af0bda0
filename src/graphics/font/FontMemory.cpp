/*
 * Stores three optional hooks that the font engine's memory functions dispatch to. Each function
 * calls its hook when one is set and otherwise uses malloc, realloc or free, so a null hook
 * restores the C library path.
 */
#include "graphics/font/FontMemory.h"

#include <cstdlib>

namespace {

FontMemoryHooks hooks = {nullptr, nullptr, nullptr};

}  // namespace

void SetFontAllocCallback(void* (*allocate)(size_t size)) { hooks.allocate = allocate; }

void SetFontReallocCallback(void* (*reallocate)(size_t currentSize, size_t newSize, void* block)) {
  hooks.reallocate = reallocate;
}

void SetFontFreeCallback(void (*free)(void* block)) { hooks.free = free; }

void* FontAllocate(size_t size) {
  return hooks.allocate != nullptr ? hooks.allocate(size) : std::malloc(size);
}

void* FontReallocate(size_t currentSize, size_t newSize, void* block) {
  // The fallback passes only the new size; currentSize is used by hooks alone.
  return hooks.reallocate != nullptr ? hooks.reallocate(currentSize, newSize, block)
                                     : std::realloc(block, newSize);
}

void FontFree(void* block) {
  if (hooks.free != nullptr) {
    hooks.free(block);
  } else {
    std::free(block);
  }
}
