#pragma once
// One side of the character select: its cursor on the grid, colour choice and decision, its 19
// portraits, its user plate, and the cursor marks. The screen opens the slots that take part,
// runs them each frame and reads their ready flags; a slot reports cursor changes and its
// decision through the setup's callback.
#include <cstdint>

#include "input/InputReader.h"
#include "menu/CardSession.h"
#include "menu/CharaSelectGrid.h"
#include "menu/PortraitItem.h"
#include "menu/SelectSetupBlock.h"
#include "menu/UserPlate.h"
#include "scene/PlayerSetup.h"

class LayoutNode;
class MenuLayout;
class Sprite;
class SpriteList;

constexpr int32_t kSlotIdle = 0;
constexpr int32_t kSlotSelecting = 1;
constexpr int32_t kSlotFollowingCard = 2;
constexpr int32_t kSlotDone = 3;
constexpr int32_t kSlotPortraits = 19;

class PlayerSlot {
 public:
  PlayerSlot() = default;
  ~PlayerSlot() { Release(); }
  PlayerSlot(const PlayerSlot&) = delete;
  PlayerSlot& operator=(const PlayerSlot&) = delete;

  void Init(const SelectSetupBlock& setup, int32_t side);
  void Release();
  bool IsReadyToBind() const;
  bool Bind(SpriteList* list, MenuLayout* layout);
  void Unbind();
  void Open();
  void Close();
  void Update();
  void SetCursor(int32_t row, int32_t column);
  void SetCharacter(int32_t character);
  void ForceDecide();
  // A side played from the peer cabinet follows what that cabinet sent: its character (-1 and
  // characters off the grid leave the cursor), colour, readiness and card profile.
  void ApplyPeer(int32_t character, int32_t colour, int32_t ready, const PlayerSetup& profile);

  // Fields the screen reads and sets.
  int32_t inputEnabled = 0;
  int32_t timeOutRequest = 0;
  int32_t ready = 0;

  bool IsOpen() const { return open_ != 0; }
  bool IsBound() const { return bound_ != 0; }
  int32_t GetState() const { return state_; }
  int32_t GetSide() const { return side_; }
  GridCell GetCursor() const { return {row_, column_}; }
  uint32_t GetAvailability() const { return availability_; }
  uint32_t GetFlags() const { return setup_.flags; }
  const PlayerSetup& GetProfile() const { return profile_; }
  bool IsDecided() const { return decided_ != 0; }
  PortraitItem& GetPortrait(int32_t i) { return portraits_[i]; }
  UserPlate& GetPlate() { return plate_; }
  CardSession& GetCardSession() { return card_; }
  bool IsCardBusy() const { return card_.busy != 0; }
  LayoutNode* GetSelectMark() const { return selectMark_; }
  LayoutNode* GetFaceOn() const { return faceOn_; }
  // The side's own cue row: 2 against the computer, else the side.
  int32_t SoundRow() const;
  // The indicator frame (1P, 2P, ..., YOU, RIVAL, COM) and style of the side's marks.
  void IndicatorOf(int32_t* frame, int32_t* style) const;
  // The colour the pressed buttons choose under the setup flags, or -1.
  static int32_t ColourOf(uint32_t pressed, uint32_t flags);
  // Tests read their own buttons through another reader.
  void SetInput(InputReader* input) { input_ = input != nullptr ? input : &reader_; }

 private:
  void Select();
  void FollowCard();
  bool MoveCursor();
  void ReadColour(uint32_t pressed);
  bool DecidePressed(uint32_t pressed) const;
  bool CardEntry() const { return (setup_.flags & kSelectCardEntry) != 0; }
  void RefreshPortraits();
  void Confirm();
  void DrawCursor();
  void Report(int32_t event);
  void PlaySound(int32_t kind) const;
  int32_t OpponentKind() const { return setup_.sides[side_ ^ 1].playerKind; }
  int32_t OwnKind() const { return setup_.sides[side_].playerKind; }

  int32_t active_ = 0;
  int32_t bound_ = 0;
  int32_t open_ = 0;
  int32_t side_ = 0;
  SelectSetupBlock setup_;
  int32_t state_ = kSlotIdle;
  uint32_t availability_ = kGridAlways;
  int32_t row_ = 6, column_ = 4;
  PlayerSetup profile_;
  int32_t portraitsDirty_ = 0;
  int32_t decided_ = 0;
  int32_t notDecided_ = 1;
  PortraitItem portraits_[kSlotPortraits];
  UserPlate plate_;
  CardSession card_;
  SpriteList* list_ = nullptr;
  LayoutNode* faceOn_ = nullptr;
  LayoutNode* circle_ = nullptr;
  LayoutNode* selectMark_ = nullptr;
  Sprite* cursorMain_ = nullptr;
  Sprite* cursorSub_ = nullptr;
  InputReader reader_;
  InputReader* input_ = &reader_;
};
