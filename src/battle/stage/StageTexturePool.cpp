/*
 * Shares up to 128 texture lists keyed by (source, key), each with a reference count. Free entries
 * sit on a stack in free_ with taken_ as its depth: Acquire pops a slot for a new list and Release
 * pushes it back once the count falls to zero.
 */
#include "battle/stage/StageTexturePool.h"

#include "graphics/resource/TextureList.h"

StageTexturePool::StageTexturePool() {
  // Entries are zeroed before Clear runs, so its ResetEntry calls only delete null lists.
  for (Entry& entry : entries_) entry = Entry{nullptr, nullptr, 0, 0};
  Clear();
}

void StageTexturePool::ResetEntry(Entry& entry) {
  delete entry.list;
  entry = Entry{nullptr, nullptr, 0, 0};
}

TextureList* StageTexturePool::Acquire(const void* source, uint32_t size, uint32_t key) {
  if (source == nullptr) return nullptr;
  for (Entry& entry : entries_) {
    // A hit ignores size and only raises the count; the same source under another key gets a
    // separate list.
    if (entry.list != nullptr && entry.source == source && entry.key == key) {
      ++entry.references;
      return entry.list;
    }
  }
  // A full pool refuses only new lists; hits found in the loop above still succeed.
  if (taken_ >= kCapacity) return nullptr;
  TextureList* list = TextureList::CreateFromPack(source, size, 0);
  if (list == nullptr) return nullptr;
  Entry* entry = free_[taken_++];
  *entry = Entry{source, list, key, 1};
  return list;
}

// The entry goes back when its count reaches zero, so that objects that come and go do not
// fill the pool; a list still acquired elsewhere stays shared.
void StageTexturePool::Release(TextureList* list) {
  if (list == nullptr) return;
  for (Entry& entry : entries_) {
    if (entry.list != list) continue;
    if (--entry.references > 0) return;
    ResetEntry(entry);
    // The freed entry is pushed back on top of the free stack for the next Acquire.
    if (taken_ > 0) free_[--taken_] = &entry;
    return;
  }
}

void StageTexturePool::Clear() {
  for (int32_t i = 0; i < kCapacity; ++i) {
    ResetEntry(entries_[i]);
    free_[i] = &entries_[i];
  }
  taken_ = 0;
}

int32_t StageTexturePool::GetReferenceCount(const TextureList* list) const {
  for (const Entry& entry : entries_) {
    if (entry.list == list && list != nullptr) return entry.references;
  }
  return 0;
}
