/*
 * Wraps the layout and sprite-list calls that every menu widget repeats. Both bind functions
 * report a missing node by name through ReportMissingMenuNode, including when the layout itself is
 * null. The add, hide and release helpers return without acting on a null list or node.
 */
#include "menu/MenuWidget.h"

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "menu/MenuLayout.h"

LayoutNode* BindMenuNode(MenuLayout* layout, const char* name, int32_t side) {
  // The side picks which of the same-named children is bound, for example side 1 gives the second
  // one.
  LayoutNode* node = layout != nullptr ? layout->GetNthNodeNamed(name, side) : nullptr;
  if (node == nullptr) ReportMissingMenuNode(layout, name);
  return node;
}

LayoutNode* BindPlainMenuNode(MenuLayout* layout, const char* name) {
  LayoutNode* node = layout != nullptr ? layout->GetNodeByName(name) : nullptr;
  if (node == nullptr) ReportMissingMenuNode(layout, name);
  return node;
}

void AddMenuNode(SpriteList* list, LayoutNode* node, uint32_t mask) {
  if (list == nullptr || node == nullptr) return;
  node->Reset();
  // Added with no flags and zero delay, as the header states; the mask is the only key
  // HideMenuNodes and Remove can later match on.
  list->Add(node, mask, 0, 0.0f);
}

void HideMenuNodes(SpriteList* list, uint32_t mask) {
  if (list != nullptr) list->Remove(mask, kMatchEqual);
}

void ReleaseMenuNode(LayoutNode*& node) {
  if (node != nullptr) node->Release();
  // The caller's pointer is cleared even when it was already null, so a second release does
  // nothing.
  node = nullptr;
}
