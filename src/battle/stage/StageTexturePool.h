#pragma once
// Texture lists of the stage shared by every object that names the same texture pack with the
// same key: a pack is loaded once and counted.
#include <cstdint>

class TextureList;

class StageTexturePool {
 public:
  static constexpr int32_t kCapacity = 128;

  StageTexturePool();
  virtual ~StageTexturePool() { Clear(); }
  StageTexturePool(const StageTexturePool&) = delete;
  StageTexturePool& operator=(const StageTexturePool&) = delete;

  // The list of (source, key), loaded on first use; null for a null source, a pack that gives
  // no list, or when all 128 entries are taken. `size` bounds the pack.
  TextureList* Acquire(const void* source, uint32_t size, uint32_t key);
  // Counts the list's entry down; at zero the list is deleted and the entry freed.
  void Release(TextureList* list);
  // Deletes every list and frees every entry.
  void Clear();

  int32_t GetTakenCount() const { return taken_; }
  int32_t GetReferenceCount(const TextureList* list) const;

 private:
  struct Entry {
    const void* source;
    TextureList* list;
    uint32_t key;
    int32_t references;
  };
  void ResetEntry(Entry& entry);

  Entry entries_[kCapacity];
  Entry* free_[kCapacity];
  int32_t taken_ = 0;
};
