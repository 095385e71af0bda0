/*
 * Shows a round's full-screen calls one at a time. Queue adds kinds to a ring buffer whose
 * capacity is a power of two, so head and tail wrap with a mask. LoadPart creates the call nodes
 * from the system layout and a win node per player from that player's character layout. Each
 * frame, UpdateFrame plays the sprite list and takes the next kind only once the list is empty.
 * Show maps a kind onto its nodes, and each node removes itself when it finishes.
 */
#include "battle/hud/HudAnnouncePart.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD ANNOUNCE", 0x7300000, 0xA300000, kHudTaskAttributes};
// Must be a power of two: mask_ = capacity_ - 1 does the wrapping, and doubling keeps it a power
// of two.
constexpr int32_t kInitialCapacity = 16;

// Node names by kind; kind 0 also shows "round_number".
constexpr const char* kNames[kAnnounceNodeCount] = {
    "round", "final_round", "extra_round", "fight",  "ko",       "double_ko",
    "timeover", "draw",     "perfect",     "you_win", "you_lose", nullptr};

}  // namespace

HudAnnouncePart::HudAnnouncePart() : HudPart(kKeys) {}

HudAnnouncePart::~HudAnnouncePart() {
  UnloadPart();
  delete[] queue_;
}

void HudAnnouncePart::LoadPart(const BattleSetup* setup) {
  // Capped at two to fit the two-slot character layout and win node arrays.
  players_ = setup != nullptr ? setup->playerCount : 0;
  if (players_ > 2) players_ = 2;
  // The queue is allocated once and kept across reloads. If that fails, capacity stays 0 and the
  // first Queue call allocates instead.
  if (queue_ == nullptr) {
    queue_ = new (std::nothrow) int32_t[kInitialCapacity];
    capacity_ = queue_ != nullptr ? kInitialCapacity : 0;
    mask_ = capacity_ - 1;
  }
  // A reload empties the queue but keeps its storage.
  count_ = head_ = 0;
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotAnnounce), nullptr);
  for (int32_t i = 0; i < kAnnounceNodeCount; ++i) {
    if (kNames[i] != nullptr) nodes_[i] = layout_->CreateNodeByName(kNames[i]);
  }
  roundNumber_ = layout_->CreateNodeByName("round_number");
  // players_ is 0 when setup is null, so setup is never read through a null pointer here.
  for (int32_t p = 0; p < players_; ++p) {
    characterLayouts_[p] =
        new HudLayout(HudResourceTable::GetCharacterSlot(setup->players[p].characterId), nullptr);
    wins_[p] = characterLayouts_[p]->CreateNodeByName("wins");
  }
}

void HudAnnouncePart::StartPart(const RoundStartInfo* info) {
  // Without start info the round index is 0. The winner resets to player 0 each round.
  round_ = info != nullptr ? info->roundIndex : 0;
  winner_ = 0;
}

void HudAnnouncePart::UnloadPart() {
  for (LayoutNode*& node : nodes_) ReleaseHudObject(&node);
  ReleaseHudObject(&roundNumber_);
  for (LayoutNode*& node : wins_) ReleaseHudObject(&node);
  for (HudLayout*& layout : characterLayouts_) ReleaseHudObject(&layout);
  ReleaseHudObject(&layout_);
}

void HudAnnouncePart::Queue(int32_t kind) {
  // A full ring doubles. With capacity 16, head 10 and count 16, slots 10..15 then 0..9 are copied
  // to 0..15 of a 32-slot ring, and head becomes 0. If allocation fails, the new kind is dropped.
  if (count_ >= capacity_) {
    // Doubling keeps the queued kinds in order at the front of the new ring.
    const int32_t grown = capacity_ > 0 ? capacity_ * 2 : kInitialCapacity;
    int32_t* ring = new (std::nothrow) int32_t[grown];
    if (ring == nullptr) return;
    for (int32_t i = 0; i < count_; ++i) ring[i] = queue_[(head_ + i) & mask_];
    delete[] queue_;
    queue_ = ring;
    capacity_ = grown;
    mask_ = grown - 1;
    head_ = 0;
  }
  // The tail slot is head plus count, wrapped by the mask.
  queue_[(head_ + count_) & mask_] = kind;
  ++count_;
}

void HudAnnouncePart::Clear() {
  count_ = head_ = 0;
  // Removes every list entry, so the call showing now stops as well.
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}

int32_t HudAnnouncePart::IsBusy() {
  // Busy while kinds wait or any node is still playing.
  return count_ > 0 || (list_ != nullptr && list_->Count() > 0) ? 1 : 0;
}

void HudAnnouncePart::UpdateFrame() {
  if (list_ == nullptr) return;
  // While a call plays, the list only updates. The next kind is taken on the first frame the list
  // is empty, so at most one starts per frame.
  if (list_->Count() > 0) {
    list_->Update(updateMask_, kMatchAny);
  } else if (count_ > 0) {
    const int32_t kind = queue_[head_];
    head_ = (head_ + 1) & mask_;
    --count_;
    Show(kind);
  }
}

void HudAnnouncePart::ShowNode(LayoutNode* node) {
  if (node == nullptr) return;
  // Resetting restarts the node's animation. Because it removes itself when finished, the list
  // empties at the end and lets the next kind through.
  node->Reset();
  list_->Add(node, 1, kEntryRemoveWhenFinished, 0.0f);
}

void HudAnnouncePart::Show(int32_t kind) {
  if (kind == kAnnounceRound) {
    ShowNode(nodes_[0]);
    ShowNode(roundNumber_);
    if (roundNumber_ != nullptr && roundNumber_->GetChild(0) != nullptr) {
      // The round number's first child is set to the frame for round_ after ShowNode has reset it.
      roundNumber_->GetChild(0)->SetFrameInt(round_);
    }
  } else if (kind == kAnnounceWinner) {
    // Only winners 0 and 1 have a win node. Any other value shows nothing.
    if (winner_ == 0 || winner_ == 1) ShowNode(wins_[winner_]);
  } else if (kind > 0 && kind < kAnnounceWinner) {
    // Any other kind indexes nodes_ directly. Kinds outside that range are ignored.
    ShowNode(nodes_[kind]);
  }
}
