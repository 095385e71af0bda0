#pragma once
// One texture list per menu resource slot, shared by every layout handle of the slot: the first
// acquisition loads the slot's texture pack into it, the last release lets it go.
#include <cstdint>

#include "menu/MenuResourceTable.h"

class TextureList;

class MenuTextureCache {
 public:
  static MenuTextureCache* Instance();

  // Use count + 1; the list is made from the slot's pack when the count was 0 (the pack must be
  // loaded). The list, or null.
  TextureList* Acquire(int32_t slot);
  // Use count - 1 (nothing at 0); the list goes when the count drops from 1 to 0.
  void Unacquire(int32_t slot);
  TextureList* GetList(int32_t slot) const;
  int32_t GetUseCount(int32_t slot) const;

 private:
  MenuTextureCache() = default;
  struct Entry {
    int32_t uses;
    TextureList* list;
  };
  Entry entries_[kMenuSlotCount] = {};
};
