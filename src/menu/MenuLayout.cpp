/*
 * Wraps one menu resource slot. The constructor asks for the slot's resources to load, IsLoaded
 * polls for them, and Acquire takes the slot's textures from the cache and binds the layout data
 * once. The node and sprite factories return null until layout data is available. Unacquire
 * returns the textures and clears the layout, and the destructor unacquires before unloading the
 * slot.
 */
#include "menu/MenuLayout.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/resource/TextureList.h"
#include "io/EmbContainer.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuTextureCache.h"
#include "platform/system/DebugOutput.h"

MenuLayout::MenuLayout(int32_t slot) : slot_(slot) { MenuResourceTable::Instance()->Load(slot, 0); }

MenuLayout::~MenuLayout() {
  Unacquire();
  MenuResourceTable::Instance()->Unload(slot_);
}

bool MenuLayout::IsLoaded() const { return MenuResourceTable::Instance()->IsLoaded(slot_); }

void MenuLayout::Acquire() {
  if (acquired_) return;
  acquired_ = 1;
  textures_ = MenuTextureCache::Instance()->Acquire(slot_);
  const MenuResourceHandles handles = MenuResourceTable::Instance()->GetHandles(slot_);
  textureData_ = handles.texture;
  textureSize_ = handles.textureSize;
  // A layout that fails to bind is only logged. acquired_ stays 1, so Unacquire still returns the
  // cache entry.
  if (handles.layout == nullptr || layout_.Bind(handles.layout, handles.layoutSize) != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "menu: layout data of slot %d does not load\n", slot_);
    platform::OutputDebugString(text);
  }
}

void MenuLayout::Unacquire() {
  if (!acquired_) return;
  acquired_ = 0;
  MenuTextureCache::Instance()->Unacquire(slot_);
  textures_ = nullptr;
  textureData_ = nullptr;
  textureSize_ = 0;
  layout_.Clear();
}

Layout* MenuLayout::GetRoot() { return GetData() != nullptr ? CreateLayout(&layout_, textures_) : nullptr; }

LayoutNode* MenuLayout::GetNodeByIndex(int32_t index) {
  return GetData() != nullptr ? CreateLayoutNode(&layout_, index, textures_) : nullptr;
}

LayoutNode* MenuLayout::GetNodeByName(const char* name) {
  return GetData() != nullptr && name != nullptr ? CreateLayoutNodeByName(&layout_, name, textures_)
                                                 : nullptr;
}

LayoutNode* MenuLayout::GetNthNodeNamed(const char* name, int32_t n) {
  if (GetData() == nullptr || name == nullptr || n < 0) return nullptr;
  // The search walks the named element's children: n 0 gives the first child and n 2 the third. A
  // link of 0 ends the list, so an n past the last child returns null.
  const EmsElement* element = layout_.Element(layout_.FindElement(name));
  if (element == nullptr) return nullptr;
  int32_t link = element->firstChild;
  for (; link != 0 && n > 0; --n) link = layout_.ElementAt(link)->nextSibling;
  if (link == 0) return nullptr;
  return CreateLayoutNode(&layout_, layout_.ElementAt(link)->index, textures_);
}

Sprite* MenuLayout::CreateSprite(int32_t index) {
  return GetData() != nullptr ? ::CreateSprite(&layout_, index, textures_) : nullptr;
}

Sprite* MenuLayout::CreateSpriteByName(const char* name) {
  return GetData() != nullptr && name != nullptr ? ::CreateSpriteByName(&layout_, name, textures_)
                                                 : nullptr;
}

// Texture names are compared case-insensitively as prefixes, and the first match wins: "btn"
// matches "BTN_ok".
int32_t MenuLayout::FindTextureIndex(const char* prefix) const {
  if (textureData_ == nullptr || prefix == nullptr) return -1;
  const EmbContainer pack(textureData_, textureSize_);
  if (!pack.HasNames()) return -1;
  const size_t length = std::strlen(prefix);
  for (uint32_t i = 0; i < pack.Count(); ++i) {
    const char* name = pack.ItemName(static_cast<int32_t>(i));
    if (name == nullptr) continue;
    size_t k = 0;
    while (k < length && name[k] != 0 &&
           std::tolower(static_cast<unsigned char>(name[k])) == std::tolower(static_cast<unsigned char>(prefix[k]))) {
      ++k;
    }
    // k reaches length only when every prefix character matched before the name ended.
    if (k == length) return static_cast<int32_t>(i);
  }
  return -1;
}

Texture* MenuLayout::GetTexture(const char* prefix) const {
  const int32_t index = FindTextureIndex(prefix);
  // An index is usable only while textures are acquired.
  return index >= 0 && textures_ != nullptr ? textures_->At(index) : nullptr;
}

void ReportMissingMenuNode(const MenuLayout* layout, const char* name) {
  char text[128];
  // A null name or layout is still printed, with -1 standing in for the slot.
  std::snprintf(text, sizeof text, "menu: no node \"%s\" in layout slot %d\n", name != nullptr ? name : "",
                layout != nullptr ? layout->GetSlot() : -1);
  platform::OutputDebugString(text);
}
