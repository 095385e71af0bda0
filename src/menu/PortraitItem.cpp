/*
 * Walks one portrait through three stages: Open requests the layout, Bind acquires it once loaded
 * and attaches a sprite list and mask, and PlayAnimation swaps the picture and name nodes shown on
 * that list. Unbind and Release undo these in reverse order, and each does nothing for a stage
 * that was never reached.
 */
#include "menu/PortraitItem.h"

#include "graphics/2d/LayoutNode.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuWidget.h"

void PortraitItem::Open(int32_t resourceFlag, int32_t side, int32_t character) {
  // A second Open on an open item keeps the first layout and ignores the new side and character.
  if (layout_ != nullptr) return;
  side_ = side;
  character_ = character;
  const int32_t slot = (resourceFlag & 1) != 0 ? kMenuSlotExtraPortrait : MenuResourceTable::PortraitSlot(character);
  layout_ = new MenuLayout(slot);
}

int32_t PortraitItem::GetSlot() const { return layout_ != nullptr ? layout_->GetSlot() : -1; }

bool PortraitItem::IsLoaded() const { return layout_ != nullptr && layout_->IsLoaded(); }

bool PortraitItem::Bind(SpriteList* list, uint32_t mask) {
  // Returns false and leaves the item unbound until the layout has finished loading.
  if (layout_ == nullptr || list == nullptr || !layout_->IsLoaded()) return false;
  layout_->Acquire();
  list_ = list;
  mask_ = mask;
  // No animation counts as playing until PlayAnimation sets a state.
  state = kPortraitNone;
  bound_ = 1;
  return true;
}

void PortraitItem::StopAnimation() {
  HideMenuNodes(list_, mask_);
  ReleaseMenuNode(picture_);
  ReleaseMenuNode(name_);
}

bool PortraitItem::PlayAnimation(const char* name, const char* nameNode, int32_t newState) {
  if (!bound_) return false;
  // Clearing the previous pair first keeps at most one picture and name node on the list.
  StopAnimation();
  picture_ = BindMenuNode(layout_, name, side_);
  name_ = BindMenuNode(layout_, nameNode, side_);
  if (picture_ == nullptr || name_ == nullptr) {
    // Removes whichever of the two nodes was found, so a failed call leaves nothing shown.
    StopAnimation();
    return false;
  }
  AddMenuNode(list_, picture_, mask_);
  AddMenuNode(list_, name_, mask_);
  state = newState;
  return true;
}

void PortraitItem::Unbind() {
  if (!bound_) return;
  StopAnimation();
  // Pairs with the Acquire in Bind.
  layout_->Unacquire();
  list_ = nullptr;
  bound_ = 0;
  state = kPortraitNone;
}

void PortraitItem::Release() {
  Unbind();
  if (layout_ != nullptr) layout_->Release();
  layout_ = nullptr;
}
