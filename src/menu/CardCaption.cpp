/*
 * Shows one side's card caption: Open creates the card layout, Bind takes its frame and text nodes
 * once loaded, and Show adds the frame and one child of the text node to the sprite list under the
 * caller's mask. Unbind and Release undo these in reverse.
 */
#include "menu/CardCaption.h"

#include "graphics/2d/LayoutNode.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuWidget.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"

namespace {

constexpr int32_t kAlertCue = 4;
constexpr int32_t kAlertVoice = 9;

bool Alerts(int32_t index) { return index == 6 || index == 7 || index == 9; }

}  // namespace

void CardCaption::Open(int32_t side) {
  if (layout_ != nullptr) return;
  side_ = side;
  layout_ = new MenuLayout(kMenuSlotCard);
  active_ = 1;
}

bool CardCaption::IsLoaded() const { return layout_ != nullptr && layout_->IsLoaded(); }

bool CardCaption::Bind(SpriteList* list, uint32_t mask) {
  if (layout_ == nullptr || list == nullptr || !layout_->IsLoaded()) return false;
  // Unbinding first lets a second Bind replace the nodes without holding an extra acquire of the
  // layout.
  Unbind();
  layout_->Acquire();
  list_ = list;
  mask_ = mask;
  frame_ = BindMenuNode(layout_, "terop_frame", side_);
  text_ = BindMenuNode(layout_, "terop_text", side_);
  if (frame_ == nullptr || text_ == nullptr) {
    Unbind();
    return false;
  }
  bound_ = 1;
  return true;
}

void CardCaption::Unbind() {
  if (list_ != nullptr) HideMenuNodes(list_, mask_);
  ReleaseMenuNode(frame_);
  ReleaseMenuNode(text_);
  if (layout_ != nullptr) layout_->Unacquire();
  list_ = nullptr;
  bound_ = 0;
  kind_ = -1;
}

void CardCaption::Release() {
  Unbind();
  if (layout_ != nullptr) layout_->Release();
  layout_ = nullptr;
  active_ = 0;
}

void CardCaption::Show(int32_t index) {
  if (!bound_) return;
  // kind_ of -1 means nothing shown, so Hide runs only when a message is up.
  if (kind_ != -1) Hide();
  AddMenuNode(list_, frame_, mask_);
  AddMenuNode(list_, text_->GetChild(index), mask_);
  kind_ = index;
  if (Alerts(index)) {
    CueSheet* sheet = SoundManager::GetCueSheet(SoundManager::kCommonSoundSlot);
    // Plays only when the common sheet is loaded and has more than 4 cues.
    if (sheet != nullptr && sheet->GetNumCues() > static_cast<uint32_t>(kAlertCue)) {
      SoundManager::PlayCue(kAlertVoice, SoundManager::kCommonSoundSlot, kAlertCue);
    }
  }
  // Showing a message cancels any pending auto hide.
  autoHide_ = -1;
}

void CardCaption::Hide() {
  HideMenuNodes(list_, mask_);
  kind_ = -1;
}
