/*
 * Implements the binders and node helpers. Each Bind stores its node only once every node it needs
 * has been found, then freezes or hides it so the board sets frames by hand from then on. The
 * hiding helpers differ in how far they reach: SetNodeHidden follows every child index until
 * GetChild returns null, SetChainHidden follows first-child and next-sibling links, and
 * SetPartHidden applies that chain walk below one node.
 */
#include "menu/ranking/RankingBinders.h"

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"

int32_t NodeBinder::Bind(LayoutNode* node) {
  if (node == nullptr) return 0;
  node_ = node;
  SetOwnFrozen(node, true);
  return 1;
}

int32_t PlaceholderBinder::Bind(LayoutNode* node) {
  if (node == nullptr) return 0;
  node_ = node;
  node->AddFlags(kNodeHidden);
  return 1;
}

// The whole chain is collected before any of it is stored, so a chain shorter than count_ returns
// 0 with digits_ and node_ left as they were.
int32_t DigitStripBinder::Bind(LayoutNode* node) {
  if (node == nullptr) return 0;
  LayoutNode* found[kMaxDigits] = {};
  LayoutNode* link = node;
  for (int32_t k = 0; k < count_; ++k) {
    link = link->GetChild(0);
    if (link == nullptr) return 0;
    found[k] = link;
  }
  for (int32_t k = 0; k < count_; ++k) {
    digits_[k] = found[k];
    SetOwnFrozen(found[k], true);
  }
  node_ = node;
  SetOwnFrozen(node, true);
  return 1;
}

void DigitStripBinder::Unbind() {
  NodeBinder::Unbind();
  for (LayoutNode*& digit : digits_) digit = nullptr;
}

void SetNodeHidden(LayoutNode* node, bool hide) {
  if (node == nullptr) return;
  node->SetFlag(kNodeHidden, hide);
  for (int32_t i = 0; LayoutNode* child = node->GetChild(i); ++i) SetNodeHidden(child, hide);
}

void SetChainHidden(LayoutNode* node, bool hide) {
  for (; node != nullptr; node = node->GetNextSibling()) {
    node->SetFlag(kNodeHidden, hide);
    SetChainHidden(node->GetChild(0), hide);
  }
}

void SetPartHidden(LayoutNode* node, bool hide) {
  if (node == nullptr) return;
  node->SetFlag(kNodeHidden, hide);
  SetChainHidden(node->GetChild(0), hide);
}

// Only the node's own sprite is unpaused; digit children frozen at binding stay paused, though
// they are shown again.
void RestartNode(LayoutNode* node) {
  if (node == nullptr) return;
  node->SetFrameInt(0);
  SetOwnFrozen(node, false);
  SetNodeHidden(node, false);
}

void FreezeNodeAt(int32_t frame, LayoutNode* node) {
  if (node == nullptr) return;
  node->SetFrameInt(frame);
  SetOwnFrozen(node, true);
  SetNodeHidden(node, false);
}

void SetOwnFrame(LayoutNode* node, int32_t frame) {
  if (node == nullptr || node->GetSprite() == nullptr) return;
  node->GetSprite()->SetFrameInt(frame);
}

void SetOwnFrozen(LayoutNode* node, bool frozen) {
  if (node == nullptr || node->GetSprite() == nullptr) return;
  node->GetSprite()->SetFlag(kSpritePaused, frozen);
}
