#pragma once
// One character's portrait on one side: the picture and its name plate, played as a pair of
// animations from the portrait layout ("enter", "exit", "decide", "VS" with their name nodes).
#include <cstdint>

class LayoutNode;
class MenuLayout;
class SpriteList;

constexpr int32_t kPortraitNone = -1;
constexpr int32_t kPortraitEntered = 0;
constexpr int32_t kPortraitLeft = 1;
constexpr int32_t kPortraitDecided = 2;
constexpr int32_t kPortraitVersus = 4;

class PortraitItem {
 public:
  PortraitItem() = default;
  ~PortraitItem() { Release(); }
  PortraitItem(const PortraitItem&) = delete;
  PortraitItem& operator=(const PortraitItem&) = delete;

  // Requests the character's portrait slot, or the extra portrait with bit 0 of the flag.
  void Open(int32_t resourceFlag, int32_t side, int32_t character);
  bool IsLoaded() const;
  bool Bind(SpriteList* list, uint32_t mask);
  void Unbind();
  void Release();
  // Binds and adds the animation and its name node, and takes the state; false (everything
  // removed) when either is missing.
  bool PlayAnimation(const char* name, const char* nameNode, int32_t state);
  void StopAnimation();

  int32_t state = kPortraitNone;
  int32_t GetCharacter() const { return character_; }
  int32_t GetSlot() const;
  bool IsBound() const { return bound_ != 0; }
  bool IsOpen() const { return layout_ != nullptr; }
  LayoutNode* GetPicture() const { return picture_; }
  LayoutNode* GetName() const { return name_; }
  uint32_t GetMask() const { return mask_; }

 private:
  int32_t bound_ = 0;
  int32_t side_ = 0;
  int32_t character_ = 0;
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  uint32_t mask_ = 0;
  LayoutNode* picture_ = nullptr;
  LayoutNode* name_ = nullptr;
};
