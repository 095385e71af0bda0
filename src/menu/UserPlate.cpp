/*
 * Drives one side's player plate through a fixed order of calls. Open creates the menu layout and
 * the effect player. Once IsReadyToBind holds, Bind looks up the part nodes and creates the action
 * sprites. SetState(0) fills the nodes from profile and adds them to the sprite list, and Update
 * copies each action sprite's transform onto its part's nodes every frame. Unbind and Release undo
 * those steps in turn. The text textures, the title and flag pictures and the effect node belong
 * to the plate, and ReleaseTexts frees them whenever the plate is hidden or unbound.
 */
#include "menu/UserPlate.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/font/TextTexture.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuText.h"
#include "menu/MenuWidget.h"
#include "menu/ProfileTexture.h"
#include "menu/UserAssetBank.h"
#include "scene/PlayerSetup.h"

namespace {

// Indexed by UserPlateNode: Bind looks up kNodeNames[i] for nodes_[i].
constexpr const char* kNodeNames[kPlateNodeCount] = {
    "frame_top",   "PR",    "player_title", "guild_frame", "guild_name", "guild_flag",
    "frame_under", "class", "player_name",  "bp",          "pp",         "player_record", "card_rest"};
constexpr int32_t kTextName = 0, kTextComment = 1, kTextRecord = 2, kTextGuild = 3;
// When this bit of profile->recordDisplay is set, FormatMenuRecord is given true.
constexpr uint8_t kRecordOnlyCount = 0x2;

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

}  // namespace

void UserPlate::Open(int32_t side, int32_t mode) {
  // A second Open while the layout exists is ignored, so side and mode keep their first values.
  if (layout_ != nullptr) return;
  side_ = side;
  mode_ = mode;
  layout_ = new MenuLayout(kMenuSlotUser);
  effects_.Create(0);
  active_ = 1;
}

bool UserPlate::IsReadyToBind() const {
  return layout_ != nullptr && layout_->IsLoaded() && UserAssetBank::Instance()->AllLoaded();
}

bool UserPlate::Bind(SpriteList* list, uint32_t mask) {
  if (!IsReadyToBind() || list == nullptr) return false;
  Unbind();
  layout_->Acquire();
  list_ = list;
  mask_ = mask;
  // The select plate binds only the lower part, nodes 6 (kPlateFrameUnder) to 12 (kPlateCardRest);
  // the versus plate binds all 13 from kPlateFrameTop.
  const int32_t first = mode_ == kPlateVersus ? kPlateFrameTop : kPlateFrameUnder;
  for (int32_t i = first; i < kPlateNodeCount; ++i) {
    nodes_[i] = BindMenuNode(layout_, kNodeNames[i], side_);
    // One missing node fails the whole bind and releases the nodes already bound.
    if (nodes_[i] == nullptr) {
      Unbind();
      return false;
    }
  }
  const char* suffix = side_ == 0 ? "1P" : "2P";
  char name[40];
  // In the select mode only the under action sprite exists; top_ and guild_ stay null, which
  // Follow skips.
  if (mode_ == kPlateSelect) {
    std::snprintf(name, sizeof name, "cselect_action_%s", suffix);
    under_ = layout_->CreateSpriteByName(name);
  } else {
    std::snprintf(name, sizeof name, "vs_action_under_%s", suffix);
    under_ = layout_->CreateSpriteByName(name);
    std::snprintf(name, sizeof name, "vs_action_top_%s", suffix);
    top_ = layout_->CreateSpriteByName(name);
    std::snprintf(name, sizeof name, "vs_action_guild_%s", suffix);
    guild_ = layout_->CreateSpriteByName(name);
  }
  bound_ = 1;
  return true;
}

void UserPlate::Unbind() {
  ReleaseTexts();
  if (list_ != nullptr) HideMenuNodes(list_, mask_);
  for (LayoutNode*& node : nodes_) ReleaseMenuNode(node);
  for (Sprite** sprite : {&under_, &top_, &guild_}) {
    if (*sprite != nullptr) (*sprite)->Release();
    *sprite = nullptr;
  }
  if (layout_ != nullptr) layout_->Unacquire();
  list_ = nullptr;
  bound_ = 0;
  // Resetting shown_ lets SetState(0) fill the plate again after a new Bind.
  shown_ = -1;
}

void UserPlate::Release() {
  Unbind();
  if (layout_ != nullptr) layout_->Release();
  layout_ = nullptr;
  effects_.Release();
  active_ = 0;
}

void UserPlate::ReleaseTexts() {
  if (effect_ != nullptr) {
    if (list_ != nullptr) list_->RemoveObject(effect_);
    effect_->Release();
    effect_ = nullptr;
  }
  for (TextTexture*& text : texts_) {
    delete text;
    text = nullptr;
  }
  delete title_;
  title_ = nullptr;
  delete flag_;
  flag_ = nullptr;
}

bool UserPlate::HasGuild() const { return profile != nullptr && profile->guildName[0] != 0; }

// Adding resets the node, flags included; the flag is set again after it so that the node takes
// the transform Update copies in from its part's action sprite.
void UserPlate::AddNode(LayoutNode* node) {
  AddMenuNode(list_, node, mask_);
  if (node != nullptr) node->AddFlags(kNodeOwnTransform);
}

// The old texture in the slot is deleted even when text is null; the slot is then empty and the
// node is not added.
void UserPlate::ShowText(TextTexture*& slot, TextTexture* text, int32_t node) {
  delete slot;
  slot = text;
  if (text == nullptr) return;
  nodes_[node]->SetTextureList(text->GetTexture());
  AddNode(nodes_[node]);
}

void UserPlate::SetState(int32_t state) {
  // Repeating the shown state does nothing, so a second SetState(0) does not render the texts
  // again.
  if (!active_ || !bound_ || profile == nullptr || !profile->HasCardId() || state == shown_) return;
  if (state == -1) {
    HideMenuNodes(list_, mask_);
    ReleaseTexts();
    shown_ = -1;
    return;
  }
  // States other than -1 and 0 are ignored and leave shown_ as it was.
  if (state != 0) return;
  if (mode_ == kPlateVersus) {
    ShowUpper();
    if (HasGuild()) ShowGuild();
  }
  ShowLower();
  shown_ = 0;
}

void UserPlate::ShowLower() {
  AddNode(nodes_[kPlateFrameUnder]);
  char16_t centred[kMenuNameUnits];
  CentreMenuName(profile->playerName, centred);
  ShowText(texts_[kTextName], RenderMenuText(centred, 28, 0), kPlateName);
  if (profile->recordDisplay != 0) {
    char16_t record[kMenuRecordUnits];
    FormatMenuRecord(profile->cardWins, profile->cardLosses, (profile->recordDisplay & kRecordOnlyCount) != 0, record);
    ShowText(texts_[kTextRecord], RenderMenuText(record, 22, 3), kPlateRecord);
  }
  // Adding resets a node's frames: the values are set after.
  AddNode(nodes_[kPlateClass]);
  AddNode(nodes_[kPlateBp]);
  AddNode(nodes_[kPlatePp]);
  AddNode(nodes_[kPlateCardRest]);
  nodes_[kPlateClass]->SetFrameInt(profile->playerClass);
  // Values are clamped to the digits shown: 12345678 battle points show as 9999999, and negative
  // values show as 0.
  LayoutSetNumber(nodes_[kPlateBp], static_cast<uint32_t>(Clamp(profile->battlePoints, 0, 9999999)), 1, 7, true);
  LayoutSetNumber(nodes_[kPlatePp], static_cast<uint32_t>(Clamp(profile->playerPoints, 0, 9999999)), 1, 7, true);
  LayoutSetNumber(nodes_[kPlateCardRest], static_cast<uint32_t>(Clamp(profile->cardValue1, 0, 999)), 1, 3, true);
}

void UserPlate::ShowUpper() {
  AddNode(nodes_[kPlateFrameTop]);
  char16_t comment[kMenuCommentUnits];
  BreakMenuComment(profile->title, comment);
  ShowText(texts_[kTextComment], RenderMenuText(comment, 22, 0), kPlatePr);
  title_ = new (std::nothrow) ProfileTexture();
  if (title_ != nullptr) title_->LoadTitle(profile->cardNumber6);
  // A picture that is not usable is deleted, so the title node is left out of the list.
  if (title_ != nullptr && title_->IsUsable()) {
    nodes_[kPlateTitle]->SetTextureList(title_->GetTextureList());
    AddNode(nodes_[kPlateTitle]);
  } else {
    delete title_;
    title_ = nullptr;
  }
  // The effect node is chosen by the same cardNumber6 as the title picture.
  effect_ = effects_.CreateNode(profile->cardNumber6);
  if (effect_ != nullptr) AddNode(effect_);
}

void UserPlate::ShowGuild() {
  AddNode(nodes_[kPlateGuildFrame]);
  char16_t centred[kMenuNameUnits];
  CentreMenuName(profile->guildName, centred);
  ShowText(texts_[kTextGuild], RenderMenuText(centred, 23, 0), kPlateGuildName);
  flag_ = new (std::nothrow) ProfileTexture();
  if (flag_ != nullptr) flag_->LoadGuildFlag(profile->cardNumber5);
  if (flag_ != nullptr && flag_->IsUsable()) {
    nodes_[kPlateGuildFlag]->SetTextureList(flag_->GetTextureList());
    AddNode(nodes_[kPlateGuildFlag]);
  } else {
    delete flag_;
    flag_ = nullptr;
  }
}

// The sprite is updated under a freshly reset transform pushed on the manager's stack, so its
// transform is built from identity. That transform is then copied to the nodes from first to last
// inclusive.
void UserPlate::Follow(Sprite* sprite, int32_t first, int32_t last) {
  if (sprite == nullptr) return;
  SpriteManager& manager = SpriteManager::Instance();
  manager.PushTransform().Reset();
  sprite->Update();
  manager.PopTransform();
  for (int32_t i = first; i <= last; ++i) {
    if (nodes_[i] != nullptr) nodes_[i]->GetTransform().Assign(sprite->GetTransform());
  }
}

void UserPlate::Update() {
  if (!bound_ || shown_ != 0) return;
  if (mode_ == kPlateVersus) {
    Follow(top_, kPlateFrameTop, kPlateTitle);
    if (effect_ != nullptr && top_ != nullptr) {
      PositionValue position;
      // The effect is placed at the title picture's sampled position, offset from the top action
      // sprite's transform; without a picture sprite it sits at the top sprite's origin.
      if (Sprite* picture = nodes_[kPlateTitle]->GetSprite()) picture->SamplePosition(&position);
      else position = PositionValue{};
      effect_->GetTransform().Assign(top_->GetTransform());
      effect_->GetTransform().Translate(position.x, position.y, 0.0f);
    }
    // The guild part follows only for guild members, matching what SetState showed.
    if (HasGuild()) Follow(guild_, kPlateGuildFrame, kPlateGuildFlag);
  }
  Follow(under_, kPlateFrameUnder, kPlateCardRest);
}
