#pragma once
// Material sets of the stage's effects, shared by every effect that names the same material
// block of the stage pack: a block is bound once and counted.
#include <cstdint>

class MaterialLibrary;

class StageMaterialCache {
 public:
  static constexpr int32_t kCapacity = 64;

  StageMaterialCache();
  // Deletes every entry's library.
  virtual ~StageMaterialCache();
  StageMaterialCache(const StageMaterialCache&) = delete;
  StageMaterialCache& operator=(const StageMaterialCache&) = delete;

  // The library bound to `data` (size bytes): an entry with the same data is counted again;
  // otherwise a new entry binds a new library with count 1. Null without data, when all 64
  // entries are taken or the library cannot be made.
  MaterialLibrary* Acquire(const void* data, uint32_t size);
  // Counts the library's entry down; at zero the library is deleted and the entry freed.
  void Release(MaterialLibrary* library);

  int32_t GetUsedCount() const { return used_; }
  int32_t GetReferenceCount(const MaterialLibrary* library) const;

 private:
  struct Entry {
    const void* data;
    MaterialLibrary* library;
    int32_t references;
  };

  Entry entries_[kCapacity];
  Entry* free_[kCapacity];
  int32_t used_ = 0;
};
