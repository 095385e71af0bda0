#include "arcade/PlayerEntryState.h"

namespace {

bool IsKnownKind(SceneKind kind) { return kind >= 0 && kind < kSceneKindCount; }

}  // namespace

PlayerEntryState& PlayerEntryState::Instance() {
  static PlayerEntryState state;
  return state;
}

void PlayerEntryState::NotifySceneEnter(SceneKind kind) {
  if (bridge_ != nullptr && IsKnownKind(kind)) bridge_->EnterSceneKind(kind);
}

void PlayerEntryState::NotifySceneLeave(SceneKind kind) {
  if (bridge_ != nullptr && IsKnownKind(kind)) bridge_->LeaveSceneKind(kind);
}

void PlayerEntryState::MoveToSceneKind(SceneKind kind) {
  if (bridge_ == nullptr || sceneKind_ == kind) return;
  NotifySceneLeave(sceneKind_);
  sceneKind_ = kind;
  NotifySceneEnter(kind);
}
