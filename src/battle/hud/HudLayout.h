#pragma once
// One resource slot's layout data bound to the slot's texture list, which every HudLayout of the
// slot shares (the first creates and loads it, the last deletes it). Builds the parts' nodes and
// sprites by index or by name.
#include <cstdint>

#include "battle/hud/HudResourceTable.h"
#include "graphics/2d/LayoutData.h"

class Layout;
class LayoutNode;
class Sprite;
class TextureList;

class HudLayout {
 public:
  // Fetches the slot's data; a slot without loaded data builds nothing.
  HudLayout(int32_t slot, const HudCommentChoice* choice);
  virtual ~HudLayout();
  HudLayout(const HudLayout&) = delete;
  HudLayout& operator=(const HudLayout&) = delete;

  void Release() { delete this; }
  Layout* CreateLayout();
  LayoutNode* CreateNode(int32_t index);
  LayoutNode* CreateNodeByName(const char* name);
  // The node of the n-th child element (file order) of the named element, or null.
  LayoutNode* CreatePlayerNode(const char* name, int32_t n);
  Sprite* CreateSprite(int32_t index);
  Sprite* CreateSpriteByName(const char* name);
  TextureList* GetTextureList() const { return textures_; }
  const LayoutData* GetData() const { return data_.IsBound() ? &data_ : nullptr; }
  int32_t GetSlot() const { return slot_; }

  // The number of layouts holding the slot's shared texture list (for tests).
  static int32_t SharedReferences(int32_t slot);

 private:
  int32_t slot_;
  LayoutData data_;
  TextureList* textures_ = nullptr;
};
