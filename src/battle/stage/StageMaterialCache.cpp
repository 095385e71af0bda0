/*
 * Shares one bound material library among all users of the same data pointer and counts them.
 * free_ is a stack of unused entries: Acquire pops free_[used_] and Release pushes the emptied
 * entry back, so used_ is both the stack depth and the number of live entries.
 */
#include "battle/stage/StageMaterialCache.h"

#include "graphics/material/MaterialLibrary.h"

StageMaterialCache::StageMaterialCache() {
  for (int32_t i = 0; i < kCapacity; ++i) {
    entries_[i] = Entry{nullptr, nullptr, 0};
    free_[i] = &entries_[i];
  }
}

StageMaterialCache::~StageMaterialCache() {
  for (Entry& entry : entries_) {
    delete entry.library;
    entry = Entry{nullptr, nullptr, 0};
  }
  used_ = 0;
}

MaterialLibrary* StageMaterialCache::Acquire(const void* data, uint32_t size) {
  if (data == nullptr) return nullptr;
  // Entries match by pointer identity, so the same bytes at another address get an entry and
  // library of their own.
  for (Entry& entry : entries_) {
    if (entry.library != nullptr && entry.data == data) {
      ++entry.references;
      return entry.library;
    }
  }
  // Only a new block needs a free entry; a repeat Acquire of a held block succeeds even when all
  // entries are taken.
  if (used_ >= kCapacity) return nullptr;
  MaterialLibrary* library = MaterialLibrary::Create();
  if (library == nullptr) return nullptr;
  // A block that does not bind leaves the library empty: effects then draw without materials.
  library->Bind(data, size);
  Entry* entry = free_[used_++];
  *entry = Entry{data, library, 1};
  return library;
}

void StageMaterialCache::Release(MaterialLibrary* library) {
  if (library == nullptr) return;
  for (Entry& entry : entries_) {
    if (entry.library != library) continue;
    // Other users still hold the library, so the entry stays live.
    if (--entry.references > 0) return;
    delete entry.library;
    entry = Entry{nullptr, nullptr, 0};
    if (used_ > 0) free_[--used_] = &entry;
    return;
  }
}

int32_t StageMaterialCache::GetReferenceCount(const MaterialLibrary* library) const {
  for (const Entry& entry : entries_) {
    if (library != nullptr && entry.library == library) return entry.references;
  }
  return 0;
}
