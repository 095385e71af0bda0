#pragma once
// Small icons the other parts do not own: the local player's icon above the character in a link
// battle, icons above dropped weapon props, the player-card notices, the currency earned with its
// count, and the skip prompt. The judge decides when each shows.
#include <cstdint>

#include "battle/HudIcon.h"
#include "battle/hud/HudPart.h"

class HudLayout;
class LayoutNode;
class Sprite;

constexpr uint32_t kIconMaskPlayer = 1;
constexpr uint32_t kIconMaskWeapon = 2;
constexpr uint32_t kIconMaskSkip = 4;
constexpr uint32_t kIconMaskCard = 8;
constexpr uint32_t kIconMaskCurrency = 16;

struct HudIconSlot {
  int32_t shown = 0;
  LayoutNode* node = nullptr;
  Sprite* sprite = nullptr;
};

struct HudIconPlayer {
  HudIconSlot player;
  HudIconSlot weapons[2];
  HudIconSlot cards[3];
  int32_t currencyShown = 0;
  LayoutNode* currencyIcon = nullptr;
  LayoutNode* currencyCount = nullptr;
  Sprite* currencySprite = nullptr;
};

class HudIconPart final : public HudPart, public HudIcon {
 public:
  HudIconPart();
  ~HudIconPart() override;

  void ShowPlayerIcon(int32_t player) override;
  void HideAllPlayerIcons() override;
  void HidePlayerIcon(int32_t player);
  void ShowWeaponIcon(int32_t player, int32_t j);
  void HideAllWeaponIcons();
  void HideWeaponIcon(int32_t player, int32_t j);
  void ShowSkip() override;
  void HideSkip() override;
  void ShowCardNotice(int32_t player, int32_t notice) override;
  void HideAllCardNotices();
  void HideCardNotice(int32_t player, int32_t notice) override;
  void ShowCurrency(int32_t player, uint32_t amount) override;
  void HideAllCurrency();
  void HideCurrency(int32_t player) override;

  // A world point on the 2D screen through the battle camera.
  static void ProjectToScreen(float x, float y, float z, float* screenX, float* screenY);
  // One frame of the "HUD SYS ICON" render task (player icons, skip prompt, card notices and
  // currency), for tests; RunRender draws the weapon icons.
  void RunSystemRender(RenderCore& core) { RenderExtraFrame(core); }

  const HudIconPlayer& GetPlayer(int32_t p) const { return players_[p & 1]; }
  int32_t IsSkipShown() const { return skipShown_; }
  LayoutNode* GetSkipNode() const { return skip_; }

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo* info) override;
  void StopPart() override;
  void UnloadPart() override;
  void UpdateFrame() override;
  void RenderFrame(RenderCore& core) override;
  void RenderExtraFrame(RenderCore& core) override;

 private:
  void ShowNode(LayoutNode* node, uint32_t mask);
  void HideNode(LayoutNode* node);
  void UpdatePlayerIcons();
  void UpdateWeaponIcons();
  void DrawMasked(RenderCore& core, uint32_t mask);

  HudLayout* layout_ = nullptr;
  HudIconPlayer players_[2];
  int32_t skipShown_ = 0;
  LayoutNode* skip_ = nullptr;
};
