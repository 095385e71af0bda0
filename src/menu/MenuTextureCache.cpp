/*
 * A single process-wide cache keeps a use count and a texture list for each menu resource slot.
 * Acquire builds the list and loads the slot's pack from the resource table only when the count
 * goes from 0 to 1. Unacquire deletes the list only when the count goes from 1 to 0. The getters
 * read an entry without changing it, and every call rejects a slot outside 0..kMenuSlotCount-1.
 */
#include "menu/MenuTextureCache.h"

#include "graphics/resource/TextureList.h"

namespace {

constexpr uint32_t kPackFlags = 3;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kMenuSlotCount; }

}  // namespace

MenuTextureCache* MenuTextureCache::Instance() {
  static MenuTextureCache cache;
  return &cache;
}

TextureList* MenuTextureCache::Acquire(int32_t slot) {
  if (!ValidSlot(slot)) return nullptr;
  Entry& entry = entries_[slot];
  // The post-increment tests the old count, so only the first caller builds the list and later
  // callers get the same pointer.
  if (entry.uses++ == 0) {
    entry.list = TextureList::Create();
    const MenuResourceHandles handles = MenuResourceTable::Instance()->GetHandles(slot);
    // Without a list or a pack handle nothing is loaded, but the count is still raised and the
    // list, possibly empty or null, is returned.
    if (entry.list != nullptr && handles.texture != nullptr) {
      entry.list->LoadPack(handles.texture, handles.textureSize, kPackFlags);
    }
  }
  return entry.list;
}

void MenuTextureCache::Unacquire(int32_t slot) {
  if (!ValidSlot(slot)) return;
  Entry& entry = entries_[slot];
  // An extra Unacquire at zero changes nothing, so the count never goes negative.
  if (entry.uses <= 0) return;
  if (--entry.uses == 0) {
    delete entry.list;
    entry.list = nullptr;
  }
}

TextureList* MenuTextureCache::GetList(int32_t slot) const {
  return ValidSlot(slot) ? entries_[slot].list : nullptr;
}

int32_t MenuTextureCache::GetUseCount(int32_t slot) const {
  return ValidSlot(slot) ? entries_[slot].uses : 0;
}
