#pragma once
// Card titles shown at screen positions, each a title picture with an animated effect over it:
// a fixed number of slots, the effect nodes of all slots in one sprite list, the "title_effect"
// sprite package of the user asset bank and its title-to-element table. The host draws the
// pictures with Draw and, after it, updates and draws the sprite list itself; ranking boards
// move slots and their nodes directly when they scroll.
#include <cstdint>

#include "graphics/2d/SpritePackage.h"
#include "menu/TitleEffectTable.h"

class LayoutNode;
class ProfileTexture;
class RenderCore;
class SpriteList;

struct TitleEffectSlot {
  int32_t titleId = -1;
  float x = 0.0f, y = 0.0f;  // pixels of the 1280 x 720 layout space
  ProfileTexture* picture = nullptr;
  LayoutNode* node = nullptr;
  int32_t visible = 0;
};

class TitleEffectPlayer {
 public:
  TitleEffectPlayer() = default;
  virtual ~TitleEffectPlayer();
  TitleEffectPlayer(const TitleEffectPlayer&) = delete;
  TitleEffectPlayer& operator=(const TitleEffectPlayer&) = delete;

  // Empty slots (no slot table for 0), the sprite list, the package and the table from the user
  // asset bank when their files are loaded; a missing file leaves that part out.
  void Create(uint32_t slotCount);
  // 1, or 0 for a bad slot. What the slot held is not released: callers clear or replace first.
  int32_t Place(int32_t titleId, uint32_t slot, float x, float y, int32_t visible);
  // Place at the slot's position; the new node stays hidden when the old one was.
  int32_t Replace(uint32_t slot, int32_t titleId);
  int32_t SetVisible(uint32_t slot, int32_t visible);
  // Empties every slot; the slot count (0 without a slot table).
  uint32_t ClearSlots();
  void Release();
  // The visible slots' pictures in the 1280 x 720 layout space; effect nodes are the host's.
  void Draw(RenderCore* core);
  // The effect node of a title, or null when it has none.
  LayoutNode* CreateNode(int32_t titleId);

  uint32_t slotCount = 0;
  TitleEffectSlot* slots = nullptr;
  SpriteList* list = nullptr;

  const TitleEffectTable& GetTable() const { return table_; }
  const SpritePackage& GetPackage() const { return package_; }

 private:
  void ReleaseSlot(TitleEffectSlot& slot);

  SpritePackage package_;
  TitleEffectTable table_;
};
