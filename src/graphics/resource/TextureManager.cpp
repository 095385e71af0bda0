/*
 * Owns the fixed texture pool. Handles from pool_ map to slots of entries_, and a handle that the
 * pool no longer reports valid gives null from Find and is ignored by FreeTexture. CreateTexture
 * either builds the device texture now or hands the entry's handle to the creation queue for a
 * later drain. ReleaseAll and RecreateAll walk only the live slots.
 */
#include "graphics/resource/TextureManager.h"

#include "graphics/resource/TextureCreateQueue.h"

TextureManager& TextureManager::Instance() {
  static TextureManager manager;
  return manager;
}

TextureManager::TextureManager() { pool_.Init(kCapacity, kTag); }

Texture* TextureManager::TakeEntry() {
  const uint32_t handle = pool_.Allocate();
  if (handle == kInvalidResourceHandle) return nullptr;
  Texture* entry = &entries_[ResourceHandlePool::SlotOf(handle)];
  *entry = Texture{};
  entry->handle = handle;
  return entry;
}

Texture* TextureManager::CreateTexture(const void* data, uint32_t size, uint32_t flags) {
  Texture* entry = TakeEntry();
  if (entry == nullptr) return nullptr;
  TextureCreateQueue& queue = TextureCreateQueue::Instance();
  if (queue.GetMode() == kCreateDeferred) {
    // In deferred mode the entry is returned with no texture yet. A full ring falls through to the
    // release and free below.
    if (queue.Push({data, size, flags, entry->handle})) return entry;
  } else if (entry->CreateFromMemory(data, size, flags) == kOk) {
    return entry;
  }
  entry->Release();
  FreeTexture(entry);
  return nullptr;
}

void TextureManager::FreeTexture(Texture* entry) {
  // A null entry, or one whose handle the pool does not report valid, is left alone.
  if (entry == nullptr || !pool_.IsValid(entry->handle)) return;
  entry->references = -1;
  entry->ReleaseDeviceTexture();
  entry->width = entry->height = 0;
  entry->storedWidth = entry->storedHeight = 0;
  entry->dataSize = entry->sourceSize = 0;
  entry->source = nullptr;
  pool_.Free(entry->handle);
}

void TextureManager::ReleaseAll() {
  // First and Next take no cursor, so the walk position lives in the pool; another walk started
  // inside this loop would disturb it.
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    Texture& entry = entries_[slot];
    if (entry.texture != 0 && !(entry.flags & kTextureManaged)) entry.ReleaseDeviceTexture();
  }
}

void TextureManager::RecreateAll() {
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    Texture& entry = entries_[slot];
    // Only unmanaged entries that kept their source bytes are rebuilt. An entry with a null source
    // keeps no texture, and the result of CreateFromMemory is not checked.
    if ((entry.flags & kTextureManaged) || entry.source == nullptr) continue;
    entry.ReleaseDeviceTexture();
    entry.CreateFromMemory(entry.source, entry.sourceSize, entry.flags);
  }
}

Texture* TextureManager::Find(uint32_t handle) {
  if (!pool_.IsValid(handle)) return nullptr;
  return &entries_[ResourceHandlePool::SlotOf(handle)];
}
