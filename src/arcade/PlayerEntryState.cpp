/*
 * Tracks each cabinet side through idle, play, continue offer, name entry and game over, and
 * reports every step to the installed bridge. Each change goes through SetState: the bridge's end
 * slot for the old state runs, the new state is stored, and a game over with nobody playing closes
 * the other sides. StartPlay, ContinuePlay, OfferContinue and EndContinue wrap SetState and then
 * tell the bridge what began. Update polls the bridge to move continue offers, name entries and
 * game overs along, then ticks it once. In shared mode side 1 folds onto record 0 and only one
 * record is walked.
 */
#include "arcade/PlayerEntryState.h"

namespace {

// Only kinds from 0 up to the kind count reach the bridge.
bool IsKnownKind(SceneKind kind) { return kind >= 0 && kind < kSceneKindCount; }

}  // namespace

PlayerEntryState& PlayerEntryState::Instance() {
  static PlayerEntryState state;
  return state;
}

void PlayerEntryState::Install(ArcadeBridge* bridge, int32_t shared) {
  // An owned bridge is deleted unless it is the very pointer being installed again, which keeps
  // the new bridge alive. Any non-null bridge becomes owned.
  if (ownsBridge_ && bridge_ != bridge) delete bridge_;
  bridge_ = bridge;
  ownsBridge_ = bridge != nullptr;
  for (EntrySide& side : sides_) side = EntrySide{};
  shared_ = shared != 0 ? 1 : 0;
}

void PlayerEntryState::SetBridge(ArcadeBridge* bridge) {
  // A previously owned bridge is still deleted, but the new one is never owned.
  if (ownsBridge_ && bridge_ != bridge) delete bridge_;
  bridge_ = bridge;
  ownsBridge_ = false;
}

void PlayerEntryState::Release() {
  for (EntrySide& side : sides_) side = EntrySide{};
  if (ownsBridge_) delete bridge_;
  bridge_ = nullptr;
  ownsBridge_ = false;
}

EntrySide* PlayerEntryState::Side(int32_t side) {
  if (side < 0 || side > 1) return nullptr;
  return &sides_[shared_ != 0 ? 0 : side];
}

const EntrySide* PlayerEntryState::Side(int32_t side) const {
  if (side < 0 || side > 1) return nullptr;
  return &sides_[shared_ != 0 ? 0 : side];
}

int32_t PlayerEntryState::CountPlaying() const {
  int32_t count = 0;
  // Walks SideCount records, so in shared mode only record 0 is counted.
  for (int32_t i = 0; i < SideCount(); ++i) {
    if (sides_[i].state == kEntryPlaying || sides_[i].state == kEntryContinueOffer) ++count;
  }
  return count;
}

void PlayerEntryState::LeaveState(int32_t record, int32_t state) {
  switch (state) {
    // No null check here, because SetState calls this only after checking that a bridge exists.
    case kEntryContinueOffer: bridge_->ContinueOfferEnded(record); break;
    case kEntryNameEntry: bridge_->NameEntryEnd(record); break;
    case kEntryGameOver: bridge_->GameOverEnd(record); break;
    default: break;
  }
}

int32_t PlayerEntryState::SetState(int32_t side, int32_t state) {
  EntrySide* entry = Side(side);
  if (entry == nullptr || bridge_ == nullptr || entry->state == state) return 0;
  // The record index comes from the pointer, so side 1 yields 0 in shared mode.
  const int32_t record = static_cast<int32_t>(entry - sides_);
  LeaveState(record, entry->state);
  entry->state = state;
  // A game over while nobody plays closes the other sides until the next attract scene.
  if (state == kEntryGameOver && CountPlaying() == 0) {
    for (int32_t i = 0; i < SideCount(); ++i) {
      if (&sides_[i] != entry) sides_[i].open = 0;
    }
  }
  return 1;
}

int32_t PlayerEntryState::CanEnter(int32_t side) const {
  const EntrySide* entry = Side(side);
  if (entry == nullptr || bridge_ == nullptr || entry->open == 0) return 0;
  return entry->state == kEntryIdle || entry->state == kEntryContinueOffer ||
                 entry->state == kEntryGameOver
             ? 1
             : 0;
}

void PlayerEntryState::StartPlay(int32_t side) {
  if (SetState(side, kEntryPlaying) == 0) return;
  // SetState succeeded, so the side is valid. The sub-state restarts at counting, and the bridge
  // gets the record index.
  Side(side)->subState = kContinueCounting;
  bridge_->PlayStarted(shared_ != 0 ? 0 : side);
}

void PlayerEntryState::ContinuePlay(int32_t side) {
  if (SetState(side, kEntryPlaying) == 0) return;
  Side(side)->subState = kContinueCounting;
  bridge_->PlayContinued(shared_ != 0 ? 0 : side);
}

void PlayerEntryState::OfferContinue(int32_t side) {
  if (SetState(side, kEntryContinueOffer) == 0) return;
  Side(side)->subState = kContinueCounting;
  bridge_->ContinueOffered(shared_ != 0 ? 0 : side);
}

void PlayerEntryState::EndContinue(int32_t side) {
  if (SetState(side, kEntryNameEntry) == 0) return;
  bridge_->NameEntryStart(shared_ != 0 ? 0 : side);
}

void PlayerEntryState::Update() {
  if (bridge_ == nullptr) return;
  for (int32_t side = 0; side < SideCount(); ++side) {
    EntrySide& entry = sides_[side];
    switch (entry.state) {
      case kEntryContinueOffer:
        // ContinueTick is polled only while counting, and its result becomes the sub-state.
        // Time-over moves the side to name entry in the same frame; any other result waits.
        if (entry.subState == kContinueCounting) entry.subState = bridge_->ContinueTick(side);
        if (entry.subState == kContinueTimeOver && SetState(side, kEntryNameEntry) != 0) {
          bridge_->NameEntryStart(side);
        }
        break;
      case kEntryNameEntry:
        // A finished name entry leads to game over, and a finished game over returns the side to
        // idle. Each SetState first calls the bridge's end slot.
        if (bridge_->NameEntryDone(side) == 1 && SetState(side, kEntryGameOver) != 0) {
          bridge_->GameOverStart(side);
        }
        break;
      case kEntryGameOver:
        if (bridge_->GameOverDone(side) == 1) SetState(side, kEntryIdle);
        break;
      default:
        break;
    }
  }
  bridge_->Tick();
}

void PlayerEntryState::NotifySceneEnter(SceneKind kind) {
  if (bridge_ != nullptr && IsKnownKind(kind)) bridge_->EnterSceneKind(kind);
}

void PlayerEntryState::NotifySceneLeave(SceneKind kind) {
  if (bridge_ != nullptr && IsKnownKind(kind)) bridge_->LeaveSceneKind(kind);
}

void PlayerEntryState::MoveToSceneKind(SceneKind kind) {
  // Does nothing without a bridge or when the kind is unchanged. An unknown kind is still stored
  // even though its notification is skipped.
  if (bridge_ == nullptr || sceneKind_ == kind) return;
  NotifySceneLeave(sceneKind_);
  sceneKind_ = kind;
  NotifySceneEnter(kind);
}
