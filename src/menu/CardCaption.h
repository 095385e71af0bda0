#pragma once
// The card's caption strip of one side: a frame and one of ten messages ("insert your card",
// "reading", errors...).
#include <cstdint>

class LayoutNode;
class MenuLayout;
class SpriteList;

class CardCaption {
 public:
  CardCaption() = default;
  ~CardCaption() { Release(); }
  CardCaption(const CardCaption&) = delete;
  CardCaption& operator=(const CardCaption&) = delete;

  void Open(int32_t side);
  bool IsLoaded() const;
  // Binds "terop_frame" and "terop_text"; false (nothing kept) when one is missing.
  bool Bind(SpriteList* list, uint32_t mask);
  void Unbind();
  void Release();
  // Shows message `index` (a shown one is hidden first); messages 6, 7 and 9 sound the alert
  // of the common sheet.
  void Show(int32_t index);
  void Hide();

  int32_t GetKind() const { return kind_; }
  bool IsBound() const { return bound_ != 0; }
  bool IsActive() const { return active_ != 0; }

 private:
  int32_t active_ = 0;
  int32_t bound_ = 0;
  int32_t side_ = 0;
  int32_t kind_ = -1;
  int32_t autoHide_ = -1;
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  uint32_t mask_ = 0;
  LayoutNode* frame_ = nullptr;
  LayoutNode* text_ = nullptr;
};
