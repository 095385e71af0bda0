#pragma once
// What every menu widget does with its layout nodes: bind them by name (per side or plain),
// reporting a missing one by name; add one to the screen's sprite list (reset first, no flags,
// no delay); hide by mask; let them go.
#include <cstdint>

class LayoutNode;
class MenuLayout;
class SpriteList;

// The n-th child node of the named element; a missing one is reported and gives null.
LayoutNode* BindMenuNode(MenuLayout* layout, const char* name, int32_t side);
// The node of the named element itself.
LayoutNode* BindPlainMenuNode(MenuLayout* layout, const char* name);
// Resets the node and adds it under the mask; nothing for a null node or list.
void AddMenuNode(SpriteList* list, LayoutNode* node, uint32_t mask);
// Removes the entries of exactly this mask.
void HideMenuNodes(SpriteList* list, uint32_t mask);
void ReleaseMenuNode(LayoutNode*& node);
// The sprite-list key of a widget part: order in the high half, one group bit in the low half.
constexpr uint32_t MenuMask(uint32_t order, uint32_t group) { return (order << 16) | group; }
