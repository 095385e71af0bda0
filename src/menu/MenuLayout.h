#pragma once
// A screen's or widget's handle on one menu resource slot: constructing it requests the slot's
// files, acquiring it binds the layout data and the slot's shared texture list, and it then
// builds layout nodes and sprites by index or name. The menu layouts hold one element per widget
// part with one child per player side, found with GetNthNodeNamed (name, side).
#include <cstdint>

#include "graphics/2d/LayoutData.h"

class Layout;
class LayoutNode;
class Sprite;
class TextureList;
struct Texture;

class MenuLayout {
 public:
  explicit MenuLayout(int32_t slot);
  virtual ~MenuLayout();
  MenuLayout(const MenuLayout&) = delete;
  MenuLayout& operator=(const MenuLayout&) = delete;

  void Release() { delete this; }
  virtual bool IsLoaded() const;
  // Once: the slot's texture list from the cache and the slot's data. Layout data that does not
  // check leaves the handle without nodes.
  virtual void Acquire();
  virtual void Unacquire();
  virtual Layout* GetRoot();
  virtual LayoutNode* GetNodeByIndex(int32_t index);
  virtual LayoutNode* GetNodeByName(const char* name);
  // The node of the n-th child element of the named element; null when the name is absent or
  // the element has n or fewer children.
  virtual LayoutNode* GetNthNodeNamed(const char* name, int32_t n);
  virtual Sprite* CreateSprite(int32_t index);
  virtual Sprite* CreateSpriteByName(const char* name);
  virtual TextureList* GetTextureList() const { return textures_; }
  // The first texture of the pack whose name starts with the prefix (any case), or -1.
  virtual int32_t FindTextureIndex(const char* prefix) const;
  virtual Texture* GetTexture(const char* prefix) const;

  int32_t GetSlot() const { return slot_; }
  bool IsAcquired() const { return acquired_ != 0; }
  const LayoutData* GetData() const { return layout_.IsBound() ? &layout_ : nullptr; }

 private:
  int32_t slot_;
  int32_t acquired_ = 0;
  LayoutData layout_;
  const void* textureData_ = nullptr;
  uint32_t textureSize_ = 0;
  TextureList* textures_ = nullptr;
};

// Writes "menu: no node <name> in layout slot <slot>" to the debugger output: a missing node is
// reported by name when a screen binds it.
void ReportMissingMenuNode(const MenuLayout* layout, const char* name);
