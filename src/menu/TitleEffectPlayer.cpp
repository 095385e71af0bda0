/*
 * Keeps a fixed table of slots, each pairing an owned title picture with an effect node that sits
 * in the shared sprite list. Each slot's visible field and its node's hidden flag are kept in step
 * by Place and SetVisible, while Draw reads only the visible field.
 */
#include "menu/TitleEffectPlayer.h"

#include <new>

#include "graphics/2d/Draw2D.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "menu/ProfileTexture.h"
#include "menu/UserAssetBank.h"

namespace {

constexpr char kPackageName[] = "title_effect";

}  // namespace

TitleEffectPlayer::~TitleEffectPlayer() { Release(); }

void TitleEffectPlayer::Create(uint32_t count) {
  // Calling Create again discards every slot, the list, the package and the table before building
  // new ones.
  Release();
  if (count != 0) {
    slots = new (std::nothrow) TitleEffectSlot[count];
    // slotCount stays 0 when the allocation fails, so every slot call then returns 0.
    if (slots != nullptr) slotCount = count;
  }
  // The list is created even with no slots, so CreateNode results can still be shown.
  list = SpriteList::Create();
  UserAssetBank* bank = UserAssetBank::Instance();
  uint32_t size = 0;
  if (const void* data = bank->GetData(kUserAssetEffectPackage, &size)) {
    package_.Bind(data, size, kPackageName);
  }
  if (const void* data = bank->GetData(kUserAssetEffectTable, &size)) table_.ReadContainer(data, size);
}

LayoutNode* TitleEffectPlayer::CreateNode(int32_t titleId) {
  // -1 for ids outside the table or titles without an effect.
  const int32_t element = table_.ElementOf(titleId);
  const LayoutData* data = package_.GetLayoutData();
  if (element < 0 || data == nullptr) return nullptr;
  return CreateLayoutNode(data, element, package_.GetTextureList());
}

int32_t TitleEffectPlayer::Place(int32_t titleId, uint32_t slot, float x, float y,
                                 int32_t visible) {
  if (slots == nullptr || slot >= slotCount) return 0;
  ProfileTexture* picture = new (std::nothrow) ProfileTexture();
  if (picture != nullptr) {
    picture->LoadTitle(titleId);
    // A picture is kept only when it decoded, so Draw meets either a usable picture or null.
    if (!picture->IsUsable()) {
      delete picture;
      picture = nullptr;
    }
  }
  LayoutNode* node = CreateNode(titleId);
  if (node != nullptr) {
    node->AddFlags(kNodeOwnTransform);
    SpriteTransform& transform = node->GetTransform();
    transform.x = x;
    transform.y = y;
    transform.z = 0.0f;
    // The same visibility rule as SetVisible: 0 hides the node.
    node->SetFlag(kNodeHidden, visible == 0);
    if (list != nullptr) list->Add(node, 0xFFFFFFFFu, 0, 0.0f);
  }
  // The slot is filled and 1 is returned even when both the picture and the node are null.
  slots[slot] = TitleEffectSlot{titleId, x, y, picture, node, visible};
  return 1;
}

int32_t TitleEffectPlayer::Replace(uint32_t slot, int32_t titleId) {
  if (slots == nullptr || slot >= slotCount) return 0;
  // The copy keeps the position and visibility that ReleaseSlot resets.
  TitleEffectSlot old = slots[slot];
  // With no old node the new one counts as shown; an old node hidden while visible was 1 keeps the
  // new node hidden too.
  const bool nodeShown = old.node == nullptr || (old.node->GetFlags() & kNodeHidden) == 0;
  ReleaseSlot(slots[slot]);
  if (Place(titleId, slot, old.x, old.y, old.visible) == 0) return 0;
  // Overrides the hidden flag that Place derived from visible.
  if (slots[slot].node != nullptr) slots[slot].node->SetFlag(kNodeHidden, !nodeShown);
  return 1;
}

int32_t TitleEffectPlayer::SetVisible(uint32_t slot, int32_t visible) {
  if (slots == nullptr || slot >= slotCount) return 0;
  slots[slot].visible = visible;
  // visible is stored even without a node, because Draw uses it for the picture.
  if (slots[slot].node != nullptr) slots[slot].node->SetFlag(kNodeHidden, visible == 0);
  return 1;
}

void TitleEffectPlayer::ReleaseSlot(TitleEffectSlot& slot) {
  if (slot.node != nullptr) {
    // The node leaves the list before it is released, so the list never holds a released node.
    if (list != nullptr) list->RemoveObject(slot.node);
    slot.node->Release();
  }
  delete slot.picture;
  // Back to defaults: title id -1, no picture or node, hidden.
  slot = TitleEffectSlot{};
}

uint32_t TitleEffectPlayer::ClearSlots() {
  if (slots == nullptr) return 0;
  // The whole list is emptied in one call before each slot releases its node and picture.
  if (list != nullptr) list->Remove(0xFFFFFFFFu, kMatchAny);
  for (uint32_t i = 0; i < slotCount; ++i) ReleaseSlot(slots[i]);
  return slotCount;
}

void TitleEffectPlayer::Release() {
  // Slots are emptied while the array still exists; only then is it deleted.
  ClearSlots();
  delete[] slots;
  slots = nullptr;
  slotCount = 0;
  if (list != nullptr) list->Release();
  list = nullptr;
  package_.Release();
  table_.Clear();
}

void TitleEffectPlayer::Draw(RenderCore* core) {
  if (slots == nullptr || core == nullptr) return;
  ScreenSize saved;
  // Slot positions are in the wide layout space; the caller's screen layout is saved and restored
  // after the loop.
  SetScreenLayout(kScreenLayoutWide, &saved, core);
  for (uint32_t i = 0; i < slotCount; ++i) {
    const TitleEffectSlot& slot = slots[i];
    if (slot.visible == 0 || slot.picture == nullptr) continue;
    Texture* texture = slot.picture->GetPicture();
    if (texture == nullptr) continue;
    // Binds the list's first texture, the same one GetPicture returned.
    slot.picture->GetTextureList()->BindEntry(0, *core, 0);
    // The rectangle starts half a pixel up and left; a 64 x 32 picture at (100, 50) covers (99.5,
    // 49.5) to (164, 82).
    const Rect2D rect{slot.x - 0.5f, slot.y - 0.5f, slot.x + static_cast<float>(texture->width),
                      slot.y + static_cast<float>(texture->height)};
    // The whole texture is mapped onto the rectangle.
    Draw2DTexturedRect(*core, rect, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f});
  }
  RestoreScreenLayout(&saved, *core);
}
