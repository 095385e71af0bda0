#pragma once
// A card player's plate on one side: in the character select the lower part (class, name,
// record, battle and player points, remaining card uses); on the versus screen also the upper
// part (title picture with its effect, comment) and, for guild members, the guild part. Each
// part slides in with an action sprite whose transform it follows.
#include <cstdint>

#include "menu/TitleEffectPlayer.h"

class LayoutNode;
class MenuLayout;
class ProfileTexture;
class Sprite;
class SpriteList;
class TextTexture;
struct PlayerSetup;

constexpr int32_t kPlateSelect = 0;
constexpr int32_t kPlateVersus = 1;

enum UserPlateNode : int32_t {
  kPlateFrameTop, kPlatePr, kPlateTitle, kPlateGuildFrame, kPlateGuildName, kPlateGuildFlag,
  kPlateFrameUnder, kPlateClass, kPlateName, kPlateBp, kPlatePp, kPlateRecord, kPlateCardRest,
  kPlateNodeCount,
};

class UserPlate {
 public:
  UserPlate() = default;
  ~UserPlate() { Release(); }
  UserPlate(const UserPlate&) = delete;
  UserPlate& operator=(const UserPlate&) = delete;

  void Open(int32_t side, int32_t mode);
  // The layout and every user asset file are loaded.
  bool IsReadyToBind() const;
  bool Bind(SpriteList* list, uint32_t mask);
  void Unbind();
  void Release();
  // -1 hides the plate, 0 shows the profile; nothing without a card or for the same state.
  void SetState(int32_t state);
  void Update();

  const PlayerSetup* profile = nullptr;
  int32_t GetState() const { return shown_; }
  bool IsBound() const { return bound_ != 0; }
  bool IsActive() const { return active_ != 0; }
  LayoutNode* GetNode(int32_t i) const { return nodes_[i]; }
  LayoutNode* GetEffectNode() const { return effect_; }
  bool HasGuild() const;

 private:
  void ShowLower();
  void ShowUpper();
  void ShowGuild();
  void ReleaseTexts();
  void AddNode(LayoutNode* node);
  void Follow(Sprite* sprite, int32_t first, int32_t last);
  // Puts a text texture on a node and adds it; the texture is kept in *slot.
  void ShowText(TextTexture*& slot, TextTexture* text, int32_t node);

  int32_t active_ = 0;
  int32_t bound_ = 0;
  int32_t side_ = 0;
  int32_t mode_ = kPlateSelect;
  int32_t shown_ = -1;
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  uint32_t mask_ = 0;
  LayoutNode* nodes_[kPlateNodeCount] = {};
  LayoutNode* effect_ = nullptr;
  Sprite* under_ = nullptr;
  Sprite* top_ = nullptr;
  Sprite* guild_ = nullptr;
  TextTexture* texts_[4] = {};  // name, title comment, record, guild name
  ProfileTexture* title_ = nullptr;
  ProfileTexture* flag_ = nullptr;
  TitleEffectPlayer effects_;
};
