/*
 * Runs one side's yes/no card dialog. Open creates the card layout and Bind takes its nine named
 * nodes; Show adds the frame, the chosen title and text, the centred player name, the yes/no
 * marker and optionally a count to the sprite list. Update reads the press bits each frame while
 * the shown field is set; a decision plays its sound and starts a countdown, after which Close
 * hides everything and leaves the result as closed.
 */
#include "menu/CardDialog.h"

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/font/TextTexture.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuWidget.h"

namespace {

// Either bit flips the cursor between yes and no.
constexpr uint32_t kMoveBits = 0xC;     // left, right
constexpr uint32_t kDecideBits = 0x3F0;
// Updates between a decision and the close: 8 counts down to 0 over eight calls.
constexpr int32_t kCloseFrames = 8;
constexpr int32_t kSeMove = 12;
constexpr int32_t kSeYes = 13;
constexpr int32_t kSeNo = 14;
constexpr int32_t kNameSize = 28;

}  // namespace

CardDialog::CardDialog() = default;

void CardDialog::Open(int32_t side) {
  if (layout_ != nullptr) return;
  side_ = side;
  layout_ = new MenuLayout(kMenuSlotCard);
  active_ = 1;
}

bool CardDialog::IsLoaded() const { return layout_ != nullptr && layout_->IsLoaded(); }

bool CardDialog::Bind(SpriteList* list, uint32_t mask) {
  if (layout_ == nullptr || list == nullptr || !layout_->IsLoaded()) return false;
  Unbind();
  layout_->Acquire();
  list_ = list;
  mask_ = mask;
  static constexpr const char* kNames[9] = {"card_frame", "card_title", "card_text", "card_yesno", "card_yes",
                                            "card_no",    "card_rest",  "card_count", "card_player"};
  for (int32_t i = 0; i < 9; ++i) {
    nodes_[i] = BindMenuNode(layout_, kNames[i], side_);
    // Every node is required: a missing one releases those already bound and leaves the dialog
    // unbound.
    if (nodes_[i] == nullptr) {
      Unbind();
      return false;
    }
  }
  bound_ = 1;
  return true;
}

void CardDialog::Unbind() {
  if (list_ != nullptr) HideMenuNodes(list_, mask_);
  for (LayoutNode*& node : nodes_) ReleaseMenuNode(node);
  delete name_;
  name_ = nullptr;
  if (layout_ != nullptr) layout_->Unacquire();
  list_ = nullptr;
  bound_ = 0;
  shown = 0;
}

void CardDialog::Release() {
  Unbind();
  if (layout_ != nullptr) layout_->Release();
  layout_ = nullptr;
  active_ = 0;
}

void CardDialog::AddNode(LayoutNode* node) { AddMenuNode(list_, node, mask_); }

void CardDialog::Show(int32_t title, int32_t text, bool showCount) {
  if (!bound_) return;
  AddNode(nodes_[kCardFrame]);
  AddNode(nodes_[kCardTitle]->GetChild(title));
  AddNode(nodes_[kCardText]->GetChild(text));
  // The name is rendered again on each Show, so the previous texture is deleted first.
  delete name_;
  char16_t centred[kMenuNameUnits];
  CentreMenuName(playerName, centred);
  name_ = RenderMenuText(centred, kNameSize, 0);
  // When rendering fails the player name is left out and the rest still shows.
  if (name_ != nullptr) {
    nodes_[kCardPlayer]->SetTextureList(name_->GetTexture());
    AddNode(nodes_[kCardPlayer]);
  }
  AddNode(nodes_[kCardYesNo]);
  // Cursor 0 is yes, shown by frame 0 of the yes/no node.
  cursor_ = 0;
  result_ = kCardResultWaiting;
  nodes_[kCardYesNo]->SetFrameInt(0);
  closeDelay_ = -1;
  if (showCount) {
    AddNode(nodes_[kCardRest]);
    AddNode(nodes_[kCardCount]);
    nodes_[kCardCount]->SetFrameInt(count);
  }
}

void CardDialog::Update() {
  if (!shown) return;
  // A running close countdown takes precedence over the open delay and over input.
  if (closeDelay_ >= 0) {
    if (--closeDelay_ <= 0) Close();
    return;
  }
  if (openDelay > 0) {
    --openDelay;
    return;
  }
  if (!inputEnabled || result_ != kCardResultWaiting || !bound_) return;
  const uint32_t pressed = input_->Press();
  // Moves are applied before a decision in the same frame, so right and a decide bit pressed
  // together decide for the other choice.
  if ((pressed & kMoveBits) != 0) {
    cursor_ ^= 1;
    nodes_[kCardYesNo]->SetFrameInt(cursor_);
    PlayMenuSe(kSeMove);
  }
  if ((pressed & kDecideBits) != 0) Decide();
}

void CardDialog::Decide() {
  result_ = cursor_ == 1 ? kCardResultNo : kCardResultYes;
  LayoutNode* chosen = nodes_[cursor_ == 1 ? kCardNo : kCardYes];
  // Removed and added again, moving the chosen node to the list's end.
  list_->RemoveObject(chosen);
  AddNode(chosen);
  PlayMenuSe(cursor_ == 1 ? kSeNo : kSeYes);
  closeDelay_ = kCloseFrames;
}

void CardDialog::Close() {
  // Closing a dialog that is not shown does nothing.
  if (!shown) return;
  shown = 0;
  HideMenuNodes(list_, mask_);
  kind = -1;
  result_ = kCardResultClosed;
  closeDelay_ = -1;
}
