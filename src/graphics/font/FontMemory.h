#pragma once
// The memory functions of the font engine. Each calls its hook when one is installed, otherwise
// the C library's malloc, realloc or free. The game installs hooks that route font memory into
// its Heap (FontLibrary::HeapHooks).
#include <cstddef>

struct FontMemoryHooks {
  void* (*allocate)(size_t size);
  void* (*reallocate)(size_t currentSize, size_t newSize, void* block);
  void (*free)(void* block);
};

void SetFontAllocCallback(void* (*allocate)(size_t size));
void SetFontReallocCallback(void* (*reallocate)(size_t currentSize, size_t newSize, void* block));
void SetFontFreeCallback(void (*free)(void* block));

void* FontAllocate(size_t size);
void* FontReallocate(size_t currentSize, size_t newSize, void* block);
void FontFree(void* block);
