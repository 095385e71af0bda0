#pragma once
// The game side's reports to the arcade system go through this singleton. It holds the bridge
// that the game module installs and the scene kind last reported; without a bridge every report
// does nothing. The per-side entry states (playing, continue, name entry, game over) join it
// together with the arcade bridge.
#include "arcade/ArcadeBridge.h"
#include "scene/SceneKind.h"

class PlayerEntryState {
 public:
  static PlayerEntryState& Instance();

  PlayerEntryState() = default;
  PlayerEntryState(const PlayerEntryState&) = delete;
  PlayerEntryState& operator=(const PlayerEntryState&) = delete;

  // The bridge stays owned by the caller.
  void SetBridge(ArcadeBridge* bridge) { bridge_ = bridge; }
  ArcadeBridge* GetBridge() const { return bridge_; }
  bool HasBridge() const { return bridge_ != nullptr; }

  SceneKind GetSceneKind() const { return sceneKind_; }
  void SetSceneKind(SceneKind kind) { sceneKind_ = kind; }

  // Tell the bridge that a scene of this kind starts or ends; kinds outside 0..5 are ignored.
  void NotifySceneEnter(SceneKind kind);
  void NotifySceneLeave(SceneKind kind);

  // With a bridge and a kind other than the current one: leave the current kind, store the new
  // one, enter it. Scenes report themselves this way, and the game module reports Test or Error
  // when the game is suspended.
  void MoveToSceneKind(SceneKind kind);

 private:
  ArcadeBridge* bridge_ = nullptr;
  SceneKind sceneKind_ = kSceneKindNone;
};
