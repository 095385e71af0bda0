#pragma once
// The texture pool: 1024 entries behind generation-checked handles (tag 245). It makes textures
// from image bytes at once, or queues them in the creation queue while a loader thread fills
// the pool, and releases and re-creates the textures of the default pool around a device reset.
#include <cstdint>

#include "graphics/resource/ResourceHandlePool.h"
#include "graphics/resource/Texture.h"

class TextureManager {
 public:
  static constexpr uint32_t kCapacity = 1024;
  static constexpr uint8_t kTag = 245;

  static TextureManager& Instance();

  // An entry whose texture is made from the data (at once, or later by the queue's drain in
  // deferred mode); null when no slot is free or the creation failed.
  Texture* CreateTexture(const void* data, uint32_t size, uint32_t flags);
  // A free slot's entry, reset, or null.
  Texture* TakeEntry();
  // Releases the entry's texture and frees its slot.
  void FreeTexture(Texture* entry);
  // Before a device reset: releases the texture of every live entry without kTextureManaged.
  void ReleaseAll();
  // After a device reset: makes them again from their kept source; failures leave an entry
  // without a texture.
  void RecreateAll();

  // The live entry of a handle, or null.
  Texture* Find(uint32_t handle);
  uint32_t UsedCount() const { return pool_.Used(); }
  ResourceHandlePool& Pool() { return pool_; }

 private:
  TextureManager();

  ResourceHandlePool pool_;
  Texture entries_[kCapacity];
};
