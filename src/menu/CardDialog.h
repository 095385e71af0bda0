#pragma once
// The card's yes/no dialog of one side: a frame with a title, a text, the player's name and,
// for a card, its remaining uses; the side's buttons move between YES and NO and decide.
#include <cstdint>

#include "input/InputReader.h"
#include "menu/MenuText.h"

class LayoutNode;
class MenuLayout;
class SpriteList;
class TextTexture;

constexpr int32_t kCardResultClosed = -1;
constexpr int32_t kCardResultWaiting = 0;
constexpr int32_t kCardResultNo = 1;
constexpr int32_t kCardResultYes = 2;

class CardDialog {
 public:
  CardDialog();
  ~CardDialog() { Release(); }
  CardDialog(const CardDialog&) = delete;
  CardDialog& operator=(const CardDialog&) = delete;

  // Requests the card layout for a side.
  void Open(int32_t side);
  bool IsLoaded() const;
  // Acquires the layout and binds every node; false (nothing kept) when one is missing.
  bool Bind(SpriteList* list, uint32_t mask);
  void Unbind();
  void Release();
  void Show(int32_t title, int32_t text, bool showCount);
  void Update();
  void Close();

  // Fields the card session sets before Show.
  int32_t shown = 0;
  int32_t kind = -1;
  int32_t openDelay = 10;
  int32_t count = 0;
  int32_t inputEnabled = 0;
  char16_t playerName[21] = {};

  void SetPad(int32_t pad) { reader_.SetPlayer(pad); }
  // Tests read their own buttons through another reader.
  void SetInput(InputReader* input) { input_ = input != nullptr ? input : &reader_; }
  int32_t GetResult() const { return result_; }
  int32_t GetCursor() const { return cursor_; }
  int32_t GetCloseDelay() const { return closeDelay_; }
  bool IsBound() const { return bound_ != 0; }
  bool IsActive() const { return active_ != 0; }
  LayoutNode* GetNode(int32_t i) const { return nodes_[i]; }

 private:
  void AddNode(LayoutNode* node);
  void Decide();

  int32_t active_ = 0;
  int32_t bound_ = 0;
  int32_t side_ = 0;
  int32_t result_ = kCardResultClosed;
  int32_t cursor_ = 0;
  int32_t closeDelay_ = -1;
  InputReader reader_;
  InputReader* input_ = &reader_;
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  uint32_t mask_ = 0;
  LayoutNode* nodes_[9] = {};
  TextTexture* name_ = nullptr;
};

// Node order of the dialog.
enum CardDialogNode : int32_t {
  kCardFrame, kCardTitle, kCardText, kCardYesNo, kCardYes, kCardNo, kCardRest, kCardCount, kCardPlayer,
};
