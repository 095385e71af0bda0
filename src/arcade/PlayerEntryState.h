#pragma once
// The life of each cabinet side as the game reports it: closed, idle, playing, offered a
// continue, entering a ranking name, game over. Every change and every change of the scene kind
// goes to the arcade bridge, which the game module installs; without a bridge every operation
// does nothing. In a LAN session both sides map onto side record 0 (one player per cabinet).
#include <cstdint>

#include "arcade/ArcadeBridge.h"
#include "scene/SceneKind.h"

enum EntryStateKind : int32_t {
  kEntryClosed = -1,
  kEntryIdle = 0,
  kEntryPlaying = 1,
  kEntryContinueOffer = 2,
  kEntryNameEntry = 3,
  kEntryGameOver = 4,
};

// Sub-states of a continue offer.
enum ContinueSubState : int32_t {
  kContinueCounting = 0,
  kContinuePaid = 1,
  kContinueTimeOver = 2,
};

struct EntrySide {
  int32_t state = kEntryClosed;
  int32_t subState = 0;
  int32_t open = 0;
  int32_t continueFrames = 0;
};

class PlayerEntryState {
 public:
  static PlayerEntryState& Instance();

  PlayerEntryState() = default;
  PlayerEntryState(const PlayerEntryState&) = delete;
  PlayerEntryState& operator=(const PlayerEntryState&) = delete;

  // Takes the bridge (owned from now on; deleted by Release or the next install): both sides
  // closed, everything else cleared, the shared flag as given.
  void Install(ArcadeBridge* bridge, int32_t shared);
  // A bridge that stays owned by the caller (tests); the sides are left as they are.
  void SetBridge(ArcadeBridge* bridge);
  // Both sides closed, other fields 0, the bridge deleted.
  void Release();
  ArcadeBridge* GetBridge() const { return bridge_; }
  bool HasBridge() const { return bridge_ != nullptr; }

  void Update();
  // 1 changed, 0 same state or bad side.
  int32_t SetState(int32_t side, int32_t state);
  int32_t CanEnter(int32_t side) const;
  void StartPlay(int32_t side);
  void ContinuePlay(int32_t side);
  void OfferContinue(int32_t side);
  void EndContinue(int32_t side);

  SceneKind GetSceneKind() const { return sceneKind_; }
  void SetSceneKind(SceneKind kind) { sceneKind_ = kind; }
  // Tell the bridge that a scene of this kind starts or ends; kinds outside 0..5 are ignored.
  void NotifySceneEnter(SceneKind kind);
  void NotifySceneLeave(SceneKind kind);
  // With a bridge and a kind other than the current one: leave the current kind, store the new
  // one, enter it. Scenes report themselves this way, and the game module reports Test or Error
  // when the game is suspended.
  void MoveToSceneKind(SceneKind kind);

  // The record of a side (side 1 maps to record 0 when shared); null for a bad side.
  EntrySide* Side(int32_t side);
  const EntrySide* Side(int32_t side) const;
  int32_t SideCount() const { return shared_ != 0 ? 1 : 2; }
  int32_t IsShared() const { return shared_; }
  // The number of side records playing or offered a continue.
  int32_t CountPlaying() const;

 private:
  // The bridge's slot that ends the state being left.
  void LeaveState(int32_t record, int32_t state);

  ArcadeBridge* bridge_ = nullptr;
  bool ownsBridge_ = false;
  EntrySide sides_[2];
  int32_t shared_ = 0;
  SceneKind sceneKind_ = kSceneKindNone;
};
