/*
 * Drives one side of the character select. Init copies the side's profile and opens its portrait,
 * plate and card resources, and Bind takes the side's layout nodes once all of them are loaded.
 * Open puts them on the shared sprite list, after which Update runs each frame, either reading the
 * pad in Select or following a card session in FollowCard. SetCursor and SetCharacter keep the
 * character and the grid cell in step and mark the portraits dirty, so RefreshPortraits plays
 * enter and exit animations. A decision runs Confirm once, which reports it and clears decided_
 * while ready stays set.
 */
#include "menu/PlayerSlot.h"

#include <initializer_list>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "input/InputManager.h"
#include "menu/MenuLayout.h"
#include "menu/MenuSound.h"
#include "menu/MenuWidget.h"

namespace {

// Cues of a side: cursor move and decision, by row (side 0, side 1, against the computer).
constexpr int32_t kSlotSounds[3][2] = {{1, 2}, {4, 5}, {12, 13}};
constexpr int32_t kSoundMove = 0;
constexpr int32_t kSoundDecide = 1;

// Colour chords, searched from the last entry down.
struct Chord {
  uint32_t bits;
  int8_t colour;
};
// Searching from the end means chords win over single buttons: pressing 0x10 and 0x80 matches
// {0x90, 7} before {0x80, 3} or {0x10, 0}.
constexpr Chord kChords[12] = {{0x10, 0},  {0x20, 1},  {0x40, 2},  {0x80, 3},  {0x100, 4},  {0x200, 5},
                               {0x400, 6}, {0x90, 7},  {0x120, 8}, {0x240, 9}, {0x70, 10}, {0x380, 11}};
// The two sets share no bits; when both are pressed, the first test wins and the colour is 0.
constexpr uint32_t kFirstColourBits = 0x470;
constexpr uint32_t kSecondColourBits = 0x380;
constexpr uint32_t kDecideBits = 0x7F0;

// The side goes in the high half and the group in the low half; for example side 1, group 32 gives
// 0x10020.
uint32_t SlotMask(uint32_t side, uint32_t group) { return (side << 16) + group; }

}  // namespace

void PlayerSlot::Init(const SelectSetupBlock& setup, int32_t side) {
  // Releasing first lets Init run again on a slot that is in use.
  Release();
  active_ = 1;
  side_ = side;
  setup_ = setup;
  availability_ = kGridAlways;
  if (setup.flags & kSelectCharacter16) availability_ |= 1u << 3;
  if (setup.flags & kSelectRow5) availability_ |= 1u << 4;
  if (setup.flags & kSelectRow0) availability_ |= 1u << 5;
  profile_.Reset();
  if (const PlayerSetup* player = setup.sides[side].player) PlayerSetup::CopyProfile(profile_, *player);
  // The starting cell is found from the copied profile's character.
  const GridCell cell = FindGridCell(profile_.character);
  row_ = cell.row;
  column_ = cell.column;
  portraitsDirty_ = 1;
  // A human side whose choice was already requested starts decided, so Select confirms it on the
  // first frame.
  decided_ = OwnKind() == kSideHuman && setup.sides[side].requested != 0;
  notDecided_ = !decided_;
  reader_.SetPlayer(setup.sides[side].padIndex);
  reader_.SetLevel(-1);
  for (int32_t i = 0; i < kSlotPortraits; ++i) portraits_[i].Open(0, side, i);
  plate_.Open(side, kPlateSelect);
  // Only a human on this cabinet who still chooses may enter a card, and only while the
  // session can start.
  if (CardEntry() && (OwnKind() != kSideHuman || setup.sides[side].requested != 0 ||
                      card_.Init(side, setup) == 0)) {
    setup_.flags &= ~kSelectCardEntry;
  }
}

void PlayerSlot::Release() {
  Unbind();
  for (PortraitItem& portrait : portraits_) portrait.Release();
  plate_.Release();
  card_.Release();
  active_ = 0;
  open_ = 0;
  state_ = kSlotIdle;
}

bool PlayerSlot::IsReadyToBind() const {
  if (!active_) return false;
  for (const PortraitItem& portrait : portraits_) {
    if (!portrait.IsLoaded()) return false;
  }
  if (!plate_.IsReadyToBind()) return false;
  return !CardEntry() || card_.IsReadyToBind();
}

bool PlayerSlot::Bind(SpriteList* list, MenuLayout* layout) {
  // Bind is idempotent once bound, and returns false until every resource reports ready.
  if (bound_ || !IsReadyToBind() || list == nullptr) return bound_ != 0;
  bound_ = 1;
  list_ = list;
  faceOn_ = BindMenuNode(layout, "face_on", side_);
  circle_ = BindMenuNode(layout, "circle", side_);
  selectMark_ = BindPlainMenuNode(layout, "selectmark");
  cursorMain_ = layout != nullptr ? layout->CreateSpriteByName("cursor_act_main") : nullptr;
  cursorSub_ = layout != nullptr ? layout->CreateSpriteByName("cursor_act_sub") : nullptr;
  if (cursorMain_ == nullptr) ReportMissingMenuNode(layout, "cursor_act_main");
  if (cursorSub_ == nullptr) ReportMissingMenuNode(layout, "cursor_act_sub");
  bool complete = faceOn_ != nullptr && circle_ != nullptr && selectMark_ != nullptr &&
                  cursorMain_ != nullptr && cursorSub_ != nullptr;
  for (int32_t i = 0; complete && i < kSlotPortraits; ++i) {
    // The portrait index and side go in the high half with group 256 below; for example portrait 3
    // on side 1 gives 0x03010100.
    const uint32_t mask = ((static_cast<uint32_t>(i) << 8 | static_cast<uint32_t>(side_)) << 16) + 256;
    complete = portraits_[i].Bind(list, mask);
  }
  // Portraits are bound only until the first failure, and the plate only if all portraits bound;
  // Unbind then undoes whatever did bind.
  complete = complete && plate_.Bind(list, SlotMask(side_, 512));
  if (!complete) {
    Unbind();
    return false;
  }
  // The plate keeps a pointer to the live profile, so later changes show without copying.
  plate_.profile = &profile_;
  if (CardEntry()) {
    card_.Bind(list);
    card_.profile.character = profile_.character;
    card_.profile.colour = profile_.colour;
  }
  return true;
}

void PlayerSlot::Unbind() {
  if (list_ != nullptr) {
    // The nodes leave the sprite list before they are released.
    for (LayoutNode* node : {faceOn_, circle_, selectMark_}) {
      if (node != nullptr) list_->RemoveObject(node);
    }
  }
  ReleaseMenuNode(faceOn_);
  ReleaseMenuNode(circle_);
  ReleaseMenuNode(selectMark_);
  for (Sprite** sprite : {&cursorMain_, &cursorSub_}) {
    if (*sprite != nullptr) (*sprite)->Release();
    *sprite = nullptr;
  }
  for (PortraitItem& portrait : portraits_) portrait.Unbind();
  plate_.Unbind();
  if (card_.IsBound()) card_.Bind(nullptr);  // binding again unbinds
  list_ = nullptr;
  bound_ = 0;
}

void PlayerSlot::Open() {
  if (!bound_) return;
  // Closing first makes a second Open restart cleanly instead of adding the nodes twice.
  Close();
  open_ = 1;
  AddMenuNode(list_, selectMark_, SlotMask(side_, 32));
  AddMenuNode(list_, faceOn_, SlotMask(side_, 32));
  AddMenuNode(list_, circle_, SlotMask(side_, 2));
  if (CardEntry()) card_.Open();
  state_ = kSlotSelecting;
}

void PlayerSlot::Close() {
  if (!open_) return;
  open_ = 0;
  for (PortraitItem& portrait : portraits_) portrait.StopAnimation();
  plate_.SetState(-1);
  card_.Close(false);
  state_ = kSlotIdle;
}

void PlayerSlot::Update() {
  if (!open_) return;
  // A pending time-out sets decided_ before Select runs, so the same frame confirms it. A busy
  // card leaves the request set, and it is retried on the next frame.
  if (timeOutRequest) ForceDecide();
  if (state_ == kSlotSelecting) Select();
  else if (state_ == kSlotFollowingCard) FollowCard();
  plate_.Update();
  card_.Update();
  DrawCursor();
}

// Against the computer the third row of cues is used, whichever side this is.
int32_t PlayerSlot::SoundRow() const { return OpponentKind() == kSideComputer ? 2 : side_; }

void PlayerSlot::PlaySound(int32_t kind) const { PlayMenuSe(kSlotSounds[SoundRow()][kind]); }

void PlayerSlot::Report(int32_t event) {
  if (setup_.callback != nullptr) setup_.callback(event, side_, &profile_);
}

bool PlayerSlot::MoveCursor() {
  const GridCell next = MoveGridCursor({row_, column_}, input_->Press(), input_->Repeat(), availability_);
  if (next.row == row_ && next.column == column_) return false;
  SetCursor(next.row, next.column);
  return true;
}

int32_t PlayerSlot::ColourOf(uint32_t pressed, uint32_t flags) {
  // -1 means no colour was pressed, so ReadColour leaves the colour as it is.
  if ((flags & kSelectColour) == 0) return -1;
  if (flags & kSelectColourChords) {
    for (int32_t i = 11; i >= 0; --i) {
      if ((pressed & kChords[i].bits) == kChords[i].bits) return kChords[i].colour;
    }
    return -1;
  }
  if (pressed & kFirstColourBits) return 0;
  if (pressed & kSecondColourBits) return 1;
  return -1;
}

void PlayerSlot::ReadColour(uint32_t pressed) {
  const int32_t colour = ColourOf(pressed, setup_.flags);
  if (colour < 0 || colour == profile_.colour) return;
  profile_.colour = static_cast<int8_t>(colour);
  // The alternative colour is 1 for colour 0 and 0 for any other colour.
  profile_.alternativeColour = colour == 0 ? 1 : 0;
}

bool PlayerSlot::DecidePressed(uint32_t pressed) const {
  const uint32_t bits = (setup_.flags & kSelectColourChords) ? InputManager::Instance().GetDecideMask() : kDecideBits;
  return (pressed & bits) != 0;
}

void PlayerSlot::Select() {
  // Any card result hands the side to FollowCard before this frame's pad input is read.
  if (!decided_ && card_.result != kCardResultNone) {
    state_ = kSlotFollowingCard;
    return;
  }
  // Pad input is ignored while a decision is pending or the card session is busy.
  if (!decided_ && card_.busy == 0 && inputEnabled) {
    if (MoveCursor()) PlaySound(kSoundMove);
    const uint32_t pressed = input_->Press();
    ReadColour(pressed);
    if (DecidePressed(pressed)) {
      decided_ = 1;
      notDecided_ = 0;
      PlaySound(kSoundDecide);
      card_.Close(true);
    }
  }
  if (portraitsDirty_) RefreshPortraits();
  // Confirm clears decided_, so it runs once per decision while ready stays 1; the state_ check
  // sets the plate only on the first decision.
  if (decided_) {
    Confirm();
    ready = 1;
    if (state_ != kSlotDone) {
      plate_.SetState(0);
      state_ = kSlotDone;
    }
  }
}

// The card session leads the cursor: to a read card's character, or the player chooses the
// character a new card is registered with; an accepted card decides the side.
void PlayerSlot::FollowCard() {
  switch (card_.result) {
    case kCardResultHandling:
      // The cursor follows the card only once its profile has loaded with a real character.
      if (card_.profileLoaded != 0 && card_.profile.character != -1) {
        const int32_t before = profile_.character;
        SetCharacter(card_.profile.character);
        if (profile_.character != before) PlaySound(kSoundMove);
      }
      break;
    case kCardResultChooseCharacter:
      if (inputEnabled) {
        if (MoveCursor()) PlaySound(kSoundMove);
        // The card's profile tracks the cursor, so the character confirmed here is the one the new
        // card is registered with.
        card_.profile.character = profile_.character;
        if (DecidePressed(input_->Press())) {
          card_.characterChosen = 1;
          PlaySound(kSoundDecide);
        }
      }
      break;
    case kCardResultAccepted:
      // An accepted card's profile replaces the side's own, and Select confirms it on the next
      // frame.
      PlayerSetup::CopyProfile(profile_, card_.profile);
      decided_ = 1;
      notDecided_ = 0;
      state_ = kSlotSelecting;
      break;
    // Any other result, such as the card session ending, hands control back to Select.
    default: state_ = kSlotSelecting; break;
  }
  if (portraitsDirty_) RefreshPortraits();
}

void PlayerSlot::SetCursor(int32_t row, int32_t column) {
  if (row == row_ && column == column_) return;
  row_ = row;
  column_ = column;
  profile_.character = static_cast<int8_t>(GridCharacterAt(row, column));
  portraitsDirty_ = 1;
}

void PlayerSlot::SetCharacter(int32_t character) {
  if (character == profile_.character) return;
  profile_.character = static_cast<int8_t>(character);
  const GridCell cell = FindGridCell(character);
  row_ = cell.row;
  column_ = cell.column;
  portraitsDirty_ = 1;
}

void PlayerSlot::RefreshPortraits() {
  const int32_t current = profile_.character;
  for (int32_t i = 0; i < kSlotPortraits; ++i) {
    PortraitItem& portrait = portraits_[i];
    if (!portrait.IsBound()) continue;
    // Characters that are not current exit if they are entered or in state 3; the current one
    // enters unless it already has. The cursor event is reported on every refresh.
    if (i != current && (portrait.state == kPortraitEntered || portrait.state == 3)) {
      portrait.PlayAnimation("exit", "exit_name", kPortraitLeft);
    } else if (i == current && portrait.state != kPortraitEntered) {
      portrait.PlayAnimation("enter", "enter_name", kPortraitEntered);
    }
  }
  Report(kSelectEventCursor);
  portraitsDirty_ = 0;
}

void PlayerSlot::Confirm() {
  const int32_t current = profile_.character;
  // A character outside the portrait range is still reported, but no animation plays.
  if (current >= 0 && current < kSlotPortraits && portraits_[current].IsBound() &&
      portraits_[current].state != kPortraitDecided) {
    portraits_[current].PlayAnimation("decide", "selname", kPortraitDecided);
  }
  Report(kSelectEventDecided);
  decided_ = 0;
}

void PlayerSlot::ApplyPeer(int32_t character, int32_t colour, int32_t peerReady, const PlayerSetup& profile) {
  // A character outside 0..kSlotPortraits-1 is ignored, so the slot keeps its own.
  if (character >= 0 && character < kSlotPortraits && character != profile_.character) SetCharacter(character);
  if (colour != profile_.colour) {
    profile_.colour = static_cast<int8_t>(colour);
    profile_.alternativeColour = colour == 0 ? 1 : 0;
  }
  // The peer's ready flag replaces the local decision state, so a nonzero value makes the next
  // Select confirm.
  decided_ = peerReady;
  notDecided_ = peerReady == 0;
  // The character and colour just applied stay: the record's own bytes may still say -1.
  const int8_t keptCharacter = profile_.character;
  const int8_t keptColour = profile_.colour;
  const int8_t keptAlternative = profile_.alternativeColour;
  PlayerSetup::CopyProfile(profile_, profile);
  profile_.character = keptCharacter;
  profile_.colour = keptColour;
  profile_.alternativeColour = keptAlternative;
}

void PlayerSlot::ForceDecide() {
  if (card_.busy != 0) return;
  if (card_.IsOpen() && card_.result != kCardResultAccepted) {
    if (card_.result == kCardResultNone) card_.Close(true);
    else card_.Enter(kCardRelease);  // entering the state it is in does nothing
  }
  // If the cell under the cursor is not available under availability_, the side falls back to
  // character 0.
  if (!GridSelectable(row_, column_, availability_) && profile_.character != 0) SetCharacter(0);
  decided_ = 1;
  notDecided_ = 0;
  timeOutRequest = 0;
}

void PlayerSlot::IndicatorOf(int32_t* frame, int32_t* style) const {
  // Example: pad 3 against the computer gives frame 3 and style 0, and pad 2 gives style 1;
  // against a peer the result is always frame 4, style 1.
  const int32_t b = setup_.sides[side_].padIndex;
  const int32_t opponent = OpponentKind();
  *frame = 0;
  *style = 0;
  if (opponent == kSidePeer) {
    *frame = 4;
    *style = 1;
  } else if (opponent == kSideComputer) {
    *frame = b;
    *style = 1 - (b % 2);
  } else if (opponent == kSideHuman) {
    switch (OwnKind()) {
      case kSideHuman: *frame = b; *style = 1 - (b % 2); break;
      case kSidePeer: *frame = 5; *style = 0; break;
      case kSideComputer: *frame = 6; *style = b % 2; break;
      default: break;
    }
  }
}

// The side's marks: the highlight and the mark stand on the cell's frame; the used style of the
// mark shows the indicator, the other is faded out; the mark bobs with its cursor sprite until
// the side is ready.
void PlayerSlot::DrawCursor() {
  if (selectMark_ == nullptr || faceOn_ == nullptr) return;
  const int32_t frame = GridCursorFrame(row_, column_);
  selectMark_->SetFrameInt(frame);
  faceOn_->SetFrameInt(frame);
  int32_t indicator = 0, style = 0;
  IndicatorOf(&indicator, &style);
  // Style 1 shows child 0 and fades child 1; style 0 does the reverse.
  LayoutNode* used = selectMark_->GetChild(style == 1 ? 0 : 1);
  LayoutNode* other = selectMark_->GetChild(style == 1 ? 1 : 0);
  if (used != nullptr) {
    if (LayoutNode* body = used->GetChild(0)) {
      if (LayoutNode* tag = body->GetChild(0)) tag->SetFrameInt(indicator);
    }
    used->GetTransform().a = 1.0f;
    used->RemoveFlags(kNodeOwnTransform);
  }
  if (other != nullptr) {
    other->GetTransform().a = 0.0f;
    other->AddFlags(kNodeOwnTransform);
  }
  Sprite* cursor = style == 1 ? cursorMain_ : cursorSub_;
  if (cursor != nullptr) {
    SpriteManager& manager = SpriteManager::Instance();
    // The cursor sprite is updated under an identity transform, and its result is copied onto the
    // mark, so the sprite's animation drives the mark.
    manager.PushTransform().Reset();
    cursor->Update();
    manager.PopTransform();
    selectMark_->GetTransform().Assign(cursor->GetTransform());
  }
  selectMark_->SetFlag(kNodeOwnTransform, ready == 0);
}
