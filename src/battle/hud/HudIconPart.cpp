/*
 * Runs the battle HUD's small icons from one layout: for each player a link-battle player icon,
 * two weapon icons, three card notices and a currency icon with its count, plus one skip prompt.
 * Show and Hide add or remove a node in the part's sprite list under a mask bit, and a shown flag
 * makes repeated calls do nothing. UpdateFrame places the listed icons each frame, partly by
 * projecting world points through the battle camera. RenderFrame draws only weapon icons, while
 * RenderExtraFrame draws every other mask for the render task that StartPart adds.
 */
#include "battle/hud/HudIconPart.h"

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/Character.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/hud/HudLayout.h"
#include "core/Mat44.h"
#include "core/Vec4.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/view/Camera.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD ICON", 0x7000000, 0xA000000, kHudTaskAttributes, "HUD BTL ICON"};
constexpr uint32_t kSysIconKey = 0xA700000;
constexpr uint32_t kIconLayer = 29;
constexpr int32_t kPointPlayerIcon = 38;
constexpr int32_t kLinkFrame = 6;
// Added to a prop's world y before projection, so the weapon icon sits above the prop.
constexpr float kWeaponIconLift = 0.25f;
// Indexed by notice number. Notices 1 and 2 hide themselves when their animation finishes.
constexpr const char* kCardNames[3] = {"card_info", "card_info_end", "card_info_failed"};

}  // namespace

HudIconPart::HudIconPart() : HudPart(kKeys) {}

HudIconPart::~HudIconPart() { UnloadPart(); }

void HudIconPart::LoadPart(const BattleSetup*) {
  // Player and weapon nodes are created again for each player from the same named element. Card
  // and currency nodes come from CreatePlayerNode, which takes the p-th child of the named
  // element.
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotIcon), nullptr);
  for (int32_t p = 0; p < 2; ++p) {
    HudIconPlayer& player = players_[p];
    player.player.node = layout_->CreateNodeByName("player");
    player.player.sprite = layout_->CreateSpriteByName("player_act");
    for (HudIconSlot& weapon : player.weapons) {
      weapon.node = layout_->CreateNodeByName("weapon");
      weapon.sprite = layout_->CreateSpriteByName("weapon_act");
    }
    for (int32_t v = 0; v < 3; ++v) player.cards[v].node = layout_->CreatePlayerNode(kCardNames[v], p);
    player.currencyIcon = layout_->CreatePlayerNode("pelu_icon", p);
    player.currencyCount = layout_->CreatePlayerNode("pelu_count", p);
    player.currencySprite = layout_->CreateSpriteByName("pelu_cnt_act");
  }
  skip_ = layout_->CreateNodeByName("skip");
}

void HudIconPart::UnloadPart() {
  for (HudIconPlayer& player : players_) {
    ReleaseHudObject(&player.player.node);
    ReleaseHudObject(&player.player.sprite);
    for (HudIconSlot& weapon : player.weapons) {
      ReleaseHudObject(&weapon.node);
      ReleaseHudObject(&weapon.sprite);
    }
    for (HudIconSlot& card : player.cards) ReleaseHudObject(&card.node);
    ReleaseHudObject(&player.currencyIcon);
    ReleaseHudObject(&player.currencyCount);
    ReleaseHudObject(&player.currencySprite);
    // Resetting to defaults clears every shown flag and pointer, so a later load and show start
    // fresh.
    player = HudIconPlayer{};
  }
  ReleaseHudObject(&skip_);
  skipShown_ = 0;
  ReleaseHudObject(&layout_);
}

void HudIconPart::StartPart(const RoundStartInfo*) {
  AddRenderTask(kSysIconKey, "HUD SYS ICON");
  for (int32_t p = 0; p < 2; ++p) {
    // All four weapon icons are listed at round start. UpdateWeaponIcons turns those without a
    // lying prop invisible instead of removing them.
    for (int32_t j = 0; j < 2; ++j) ShowWeaponIcon(p, j);
  }
}

void HudIconPart::StopPart() {
  HideAllPlayerIcons();
  HideAllWeaponIcons();
  HideSkip();
  HideAllCardNotices();
  HideAllCurrency();
}

void HudIconPart::ShowNode(LayoutNode* node, uint32_t mask) {
  if (list_ == nullptr || node == nullptr) return;
  // The mask bit decides which of the two render passes draws the node.
  node->Reset();
  list_->Add(node, mask, 0, 0.0f);
}

void HudIconPart::HideNode(LayoutNode* node) {
  if (list_ != nullptr && node != nullptr) list_->RemoveObject(node);
}

void HudIconPart::ShowPlayerIcon(int32_t player) {
  BattleSystem& battle = BattleSystem::Instance();
  HudIconSlot& icon = players_[player & 1].player;
  // Shows only in a link battle and only for a kind-0 player. The shown flag stops a second call
  // from listing the node twice.
  if (battle.IsLinkBattle() != 1 || !battle.IsKind0Player(player)) return;
  if (icon.node == nullptr || icon.sprite == nullptr || icon.shown) return;
  ShowNode(icon.node, kIconMaskPlayer);
  icon.sprite->Reset();
  icon.shown = 1;
}

void HudIconPart::HideAllPlayerIcons() {
  HidePlayerIcon(0);
  HidePlayerIcon(1);
}

void HudIconPart::HidePlayerIcon(int32_t player) {
  HudIconSlot& icon = players_[player & 1].player;
  if (!icon.shown) return;
  HideNode(icon.node);
  icon.shown = 0;
}

void HudIconPart::ShowWeaponIcon(int32_t player, int32_t j) {
  HudIconSlot& icon = players_[player & 1].weapons[j & 1];
  if (icon.node == nullptr || icon.sprite == nullptr || icon.shown) return;
  ShowNode(icon.node, kIconMaskWeapon);
  icon.sprite->Reset();
  icon.shown = 1;
}

void HudIconPart::HideAllWeaponIcons() {
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t j = 0; j < 2; ++j) HideWeaponIcon(p, j);
  }
}

void HudIconPart::HideWeaponIcon(int32_t player, int32_t j) {
  HudIconSlot& icon = players_[player & 1].weapons[j & 1];
  if (!icon.shown) return;
  HideNode(icon.node);
  icon.shown = 0;
}

void HudIconPart::ShowSkip() {
  if (skip_ == nullptr || skipShown_) return;
  ShowNode(skip_, kIconMaskSkip);
  skipShown_ = 1;
}

void HudIconPart::HideSkip() {
  if (!skipShown_) return;
  HideNode(skip_);
  skipShown_ = 0;
}

void HudIconPart::ShowCardNotice(int32_t player, int32_t notice) {
  // Indices outside 0 to 2 are ignored rather than reaching past cards.
  if (notice < 0 || notice > 2) return;
  HudIconSlot& card = players_[player & 1].cards[notice];
  if (card.node == nullptr || card.shown) return;
  ShowNode(card.node, kIconMaskCard);
  card.shown = 1;
}

void HudIconPart::HideAllCardNotices() {
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t v = 0; v < 3; ++v) HideCardNotice(p, v);
  }
}

void HudIconPart::HideCardNotice(int32_t player, int32_t notice) {
  if (notice < 0 || notice > 2) return;
  HudIconSlot& card = players_[player & 1].cards[notice];
  if (!card.shown) return;
  HideNode(card.node);
  card.shown = 0;
}

void HudIconPart::ShowCurrency(int32_t player, uint32_t amount) {
  // Zero shows nothing. Larger amounts are capped at 9999, so 12000 shows as 9999.
  if (amount == 0) return;
  if (amount > 9999) amount = 9999;
  HudIconPlayer& p = players_[player & 1];
  if (p.currencyIcon == nullptr || p.currencyCount == nullptr || p.currencySprite == nullptr) return;
  // The nodes are listed only once. Later calls just rewrite the number and reset the icon and
  // sprite.
  if (!p.currencyShown) {
    ShowNode(p.currencyIcon, kIconMaskCurrency);
    ShowNode(p.currencyCount, kIconMaskCurrency);
    p.currencyShown = 1;
  }
  LayoutSetNumber(p.currencyCount, amount, 1, 4, true);
  p.currencyIcon->Reset();
  p.currencySprite->Reset();
}

void HudIconPart::HideAllCurrency() {
  HideCurrency(0);
  HideCurrency(1);
}

void HudIconPart::HideCurrency(int32_t player) {
  HudIconPlayer& p = players_[player & 1];
  if (!p.currencyShown) return;
  HideNode(p.currencyIcon);
  HideNode(p.currencyCount);
  p.currencyShown = 0;
}

void HudIconPart::ProjectToScreen(float x, float y, float z, float* screenX, float* screenY) {
  *screenX = *screenY = 0.0f;
  // The outputs were zeroed first, so a missing camera or a w of 0 leaves the point at (0, 0).
  Camera* camera = BattleSystem::Instance().GetCamera();
  if (camera == nullptr) return;
  // Stale view or projection matrices are rebuilt, and their dirty bits cleared, before use.
  if ((camera->dirty & kCameraViewDirty) != 0) {
    camera->UpdateView();
    camera->dirty &= ~kCameraViewDirty;
  }
  if ((camera->dirty & kCameraProjectionDirty) != 0) {
    camera->UpdateProjection();
    camera->dirty &= ~kCameraProjectionDirty;
  }
  Mat44 m;
  // View and projection are combined in that order and applied to the point with w = 1.
  Mat44Multiply(m, camera->view, camera->projection);
  Vec4 out;
  Vec4Transform(out, Vec4{x, y, z, 1.0f}, m);
  if (out.w == 0.0f) return;
  ScreenRect rect;
  // Clip x/w from -1 to 1 maps to 0 to width. y is flipped, so y/w of 1 lands at 0 and y/w of 0 at
  // half the height. For example, x/w of 0.5 on a 1280-wide rect gives 960.
  SpriteManager::Instance().GetScreenRect(&rect);
  *screenX = (out.x / out.w + 1.0f) * 0.5f * rect.width;
  *screenY = (0.5f - 0.5f * (out.y / out.w)) * rect.height;
}

void HudIconPart::UpdatePlayerIcons() {
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t p = 0; p < 2; ++p) {
    HudIconSlot& icon = players_[p].player;
    if (!icon.shown || battle.IsLinkBattle() != 1 || !battle.IsKind0Player(p)) continue;
    icon.node->SetFrameInt(kLinkFrame);
    icon.node->AddFlags(kNodeOwnTransform);
    icon.sprite->Update();
    SpriteTransform& t = icon.node->GetTransform();
    // The node takes the sprite's animated transform and is then offset by the screen position of
    // the character's point kPointPlayerIcon. Without a character it keeps the sprite transform
    // alone.
    t.Assign(icon.sprite->GetTransform());
    if (Character* character = battle.GetCharacter(p)) {
      const Vec4* point = character->GetPointPosition(kPointPlayerIcon);
      float sx = 0.0f, sy = 0.0f;
      ProjectToScreen(point->x, point->y, point->z, &sx, &sy);
      t.x += sx;
      t.y += sy;
    }
    t.z = 0.0f;
  }
}

// A weapon icon floats above its prop while the prop lies on the floor during the fight; it
// stays listed but invisible while the prop is held or flying, and for a character without it.
void HudIconPart::UpdateWeaponIcons() {
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t p = 0; p < 2; ++p) {
    Character* character = battle.GetCharacter(p);
    OptionPropSet* props = character != nullptr ? character->GetOptionProps() : nullptr;
    for (int32_t j = 0; j < 2; ++j) {
      HudIconSlot& icon = players_[p].weapons[j];
      if (!icon.shown) continue;
      const BattlePlayerSetup* setup = battle.GetPlayerSetup(p);
      if (setup != nullptr) {
        // The frame depends on the player kind. Kind 0 uses kLinkFrame in a link battle and its
        // pad index otherwise, and kinds 1 and 2 use frames 5 and 4. Other kinds, or no setup,
        // keep the current frame.
        if (setup->playerKind == 0) {
          icon.node->SetFrameInt(battle.IsLinkBattle() == 1 ? kLinkFrame : setup->padIndex);
        } else if (setup->playerKind == 1) {
          icon.node->SetFrameInt(5);
        } else if (setup->playerKind == 2) {
          icon.node->SetFrameInt(4);
        }
      }
      icon.node->AddFlags(kNodeOwnTransform);
      icon.sprite->Update();
      SpriteTransform& t = icon.node->GetTransform();
      t.Assign(icon.sprite->GetTransform());
      // Prop j counts only if the character has more than j props.
      const OptionProp* prop = props != nullptr && j < props->GetCount() ? props->GetProp(j) : nullptr;
      if (prop != nullptr && prop->GetRawState() == kPropLying && battle.IsEffectFactorAHigh()) {
        const Vec4 at = prop->GetPosition();
        // Here the projected position replaces the sprite's x and y rather than adding to them, as
        // the player icon does.
        ProjectToScreen(at.x, at.y + kWeaponIconLift, at.z, &t.x, &t.y);
        t.z = 0.0f;
      } else {
        // Zero alpha hides the icon while it stays listed, so it reappears as soon as the prop
        // lies on the floor again.
        t.r = t.g = t.b = 1.0f;
        t.a = 0.0f;
      }
    }
  }
}

void HudIconPart::UpdateFrame() {
  UpdatePlayerIcons();
  UpdateWeaponIcons();
  // The skip prompt is hidden while any card notice of player 1 is shown.
  if (skipShown_ && skip_ != nullptr) {
    const HudIconSlot* cards = players_[1].cards;
    const bool notice = cards[0].shown || cards[1].shown || cards[2].shown;
    skip_->SetFlag(kNodeHidden, notice);
  }
  for (HudIconPlayer& player : players_) {
    // Only notices 1 and 2 close themselves when finished. Notice 0 stays until it is hidden.
    for (int32_t v = 1; v <= 2; ++v) {
      HudIconSlot& card = player.cards[v];
      if (card.shown && card.node->IsFinished()) {
        HideNode(card.node);
        card.shown = 0;
      }
    }
  }
  for (HudIconPlayer& player : players_) {
    if (!player.currencyShown) continue;
    player.currencySprite->Update();
    // The count node follows the currency sprite's animated transform.
    player.currencyCount->GetTransform().Assign(player.currencySprite->GetTransform());
    player.currencyCount->AddFlags(kNodeOwnTransform);
  }
  if (list_ != nullptr) list_->Update(updateMask_, kMatchAny);
}

void HudIconPart::DrawMasked(RenderCore& core, uint32_t mask) {
  if (list_ == nullptr) return;
  BeginHudKey(core, 7, kIconLayer, 12);
  // An entry is drawn only if its mask bit is in updateMask_, visible_ and the pass mask, and
  // entries are sorted by descending depth.
  list_->Draw(core, updateMask_ & visible_ & mask, kMatchAny, kSortDepthDescending);
  EndHudKey(core);
}

void HudIconPart::RenderFrame(RenderCore& core) { DrawMasked(core, kIconMaskWeapon); }

void HudIconPart::RenderExtraFrame(RenderCore& core) {
  // This is every mask except kIconMaskWeapon, so each icon kind is drawn by exactly one of the
  // two passes.
  DrawMasked(core, kIconMaskPlayer | kIconMaskSkip | kIconMaskCard | kIconMaskCurrency);
}
