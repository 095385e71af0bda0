/*
 * Binds one resource slot's layout data and shares one TextureList per slot among every HudLayout
 * of that slot through a reference-counted file-level table. The constructor takes a reference and
 * the destructor drops it. The Create methods build nodes and sprites against the bound data and
 * the shared list.
 */
#include "battle/hud/HudLayout.h"

#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/resource/TextureList.h"

namespace {

constexpr uint32_t kPackLoadFlags = 3;

struct SharedList {
  TextureList* list;
  int32_t references;
};
SharedList gShared[kHudSlotCount] = {};

}  // namespace

HudLayout::HudLayout(int32_t slot, const HudCommentChoice* choice) : slot_(slot) {
  // An out-of-range slot leaves the data unbound and textures_ null, so the destructor skips the
  // count.
  if (slot < 0 || slot >= kHudSlotCount) return;
  HudSlotData data;
  HudResourceTable::Instance()->GetData(&data, slot, choice);
  if (data.layout != nullptr) data_.Bind(data.layout, data.layoutSize);
  SharedList& shared = gShared[slot];
  if (shared.list == nullptr) {
    shared.list = TextureList::Create();
    // If creation fails, no reference is taken and textures_ stays null.
    if (shared.list == nullptr) return;
    if (data.texture != nullptr) shared.list->LoadPack(data.texture, data.textureSize, kPackLoadFlags);
  }
  ++shared.references;
  textures_ = shared.list;
}

HudLayout::~HudLayout() {
  if (textures_ == nullptr) return;
  SharedList& shared = gShared[slot_];
  // The last holder deletes the list and clears the entry, so the next layout of the slot creates
  // and loads it again.
  if (--shared.references <= 0) {
    delete shared.list;
    shared = SharedList{nullptr, 0};
  }
}

int32_t HudLayout::SharedReferences(int32_t slot) {
  return slot >= 0 && slot < kHudSlotCount ? gShared[slot].references : 0;
}

Layout* HudLayout::CreateLayout() { return ::CreateLayout(GetData(), textures_); }

LayoutNode* HudLayout::CreateNode(int32_t index) {
  return GetData() != nullptr ? CreateLayoutNode(&data_, index, textures_) : nullptr;
}

LayoutNode* HudLayout::CreateNodeByName(const char* name) {
  return GetData() != nullptr ? CreateLayoutNodeByName(&data_, name, textures_) : nullptr;
}

LayoutNode* HudLayout::CreatePlayerNode(const char* name, int32_t n) {
  if (GetData() == nullptr || n < 0) return nullptr;
  const EmsElement* element = data_.Element(data_.FindElement(name));
  if (element == nullptr) return nullptr;
  int32_t link = element->firstChild;
  // Walks sibling links from the first child, and a link of 0 ends the chain. For n = 2 it steps
  // twice from the first child, reaching the third.
  for (; link != 0 && n > 0; --n) link = data_.ElementAt(link)->nextSibling;
  if (link == 0) return nullptr;
  return CreateLayoutNode(&data_, data_.ElementAt(link)->index, textures_);
}

Sprite* HudLayout::CreateSprite(int32_t index) {
  return GetData() != nullptr ? ::CreateSprite(&data_, index, textures_) : nullptr;
}

Sprite* HudLayout::CreateSpriteByName(const char* name) {
  return GetData() != nullptr ? ::CreateSpriteByName(&data_, name, textures_) : nullptr;
}
