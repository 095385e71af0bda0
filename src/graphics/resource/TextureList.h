#pragma once
// The textures of one texture pack (an "#EMB" container of images), in pack order, for draw code
// to index. The list holds one reference on each of its textures; the pack's bytes stay with
// their owner, which keeps them until the list is released.
#include <cstdint>

#include "core/PtrArray.h"
#include "core/Result.h"
#include "platform/video/Device.h"

class RenderCore;
struct Texture;

class TextureList {
 public:
  // An empty list, or null when memory runs out.
  static TextureList* Create();
  // A shared empty list, built on first use.
  static TextureList* DefaultInstance();
  // A list loaded from the pack; null (nothing kept) when the pack cannot be loaded.
  static TextureList* CreateFromPack(const void* pack, uint32_t packSize, uint32_t flags);

  virtual ~TextureList();

  // Loads a pack: a pack other than the current one first empties the list. 0 for a null pack,
  // 0x80000000 for data without the "#EMB" magic or when an entry failed.
  Result LoadPack(const void* pack, uint32_t packSize, uint32_t flags);
  // Appends a texture for each entry of the pack in order; a failed entry is skipped and makes
  // the result 0x80000000, so indices match entries only when all succeed.
  Result AddPackEntries(const void* pack, uint32_t packSize, uint32_t flags);
  // As AddPackEntries with flags 0, after making room for every entry.
  Result AppendPackEntries(const void* pack, uint32_t packSize);
  // Appends a wrapped existing texture; 0x80000000 when no pool slot is free.
  Result AddExisting(platform::ObjectId texture, uint32_t storedWidth, uint32_t storedHeight);
  // Appends a texture another list holds, with one more reference on it: its index, or -1 when
  // the list cannot grow or there is no texture.
  int32_t AppendCounted(Texture* texture);
  // Drops the list's reference on each texture; textures left without one are released and
  // their slots freed.
  void ReleaseAll();
  // Records set-texture of entry `index` at the stage; nothing for an index outside the list.
  void BindEntry(int32_t index, RenderCore& core, uint32_t stage) const;

  Texture* At(int32_t index) const;
  int32_t Count() const { return textures_.Count(); }
  const void* GetPack() const { return pack_; }

 private:
  TextureList() = default;
  bool Append(Texture* texture);

  PtrArray textures_;
  const void* pack_ = nullptr;
};
