#pragma once
// What the battle reads of and tells to the game around it: the game session (local side, LAN
// session, game mode, rating thresholds, the match-result snapshot), the arcade's configuration
// and its per-side entry state (continue offers, game over) with the notifications of the arcade
// bridge, and the black fade overlay of the scene flow. The game module installs its own
// environment; without one the battle runs standalone (see Standalone()).
#include <cstdint>

struct BattleRecord;

// Entry states of a side.
enum BattleEntryState : int32_t {
  kEntryIdle = 0,
  kEntryPlaying = 1,
  kEntryContinueOffered = 2,
  kEntryContinueEnded = 3,
  kEntryGameOver = 4,
};
// Sub-states of a continue offer.
enum BattleContinueState : int32_t {
  kContinueCounting = 0,
  kContinueAccepted = 1,
  kContinueDeclined = 2,
};

// The full-screen black fade drawn over the battle by "SYS TRANS".
class BattleFadeOverlay {
 public:
  virtual ~BattleFadeOverlay() = default;
  virtual void Update(float level) = 0;
  virtual void Draw(float level) = 0;
};

class BattleEnvironment {
 public:
  virtual ~BattleEnvironment() = default;

  // Game session.
  virtual int32_t IsLanSession() = 0;
  // 0 arcade, 1 arcade without intrusion, 2 trial, 3 event, 4 versus.
  virtual int32_t GetGameMode() = 0;
  virtual int32_t GetLocalSide() = 0;
  // The side whose entry record belongs to a player.
  virtual int32_t GetPlayerSide(int32_t player) = 0;
  // The count word of a side's player record.
  virtual int32_t GetSideCount(int32_t side) = 0;
  // Rating threshold g (1..4) of kind 0 offence, 1 defence, 2 technique.
  virtual int32_t GetRatingThreshold(int32_t kind, int32_t grade) = 0;
  // Copies the record into the session's match-result snapshot.
  virtual void StoreMatchResult(const BattleRecord& record) = 0;

  // Arcade configuration: non-zero when entrances and win sequences cannot be skipped.
  virtual int32_t IsSkipDisabled() = 0;

  // Per-side entry state.
  virtual int32_t GetEntryState(int32_t side) = 0;
  virtual int32_t GetContinueState(int32_t side) = 0;
  // Remaining frames of a continue offer's count-down.
  virtual int32_t GetContinueFrames(int32_t side) = 0;
  virtual void SetSideOpen(int32_t side, int32_t open) = 0;
  // 1 when the state changed.
  virtual int32_t SetEntryState(int32_t side, int32_t state) = 0;
  virtual void ContinuePlay(int32_t side) = 0;
  virtual void OfferContinue(int32_t side) = 0;
  virtual void EndContinue(int32_t side) = 0;

  // Notifications of the arcade bridge.
  virtual void NotifyContinueEnded(int32_t side) = 0;
  virtual void NotifyGameOver(int32_t side) = 0;
  virtual void NotifyRestart() = 0;
  virtual void NotifyVersusResult(int32_t winner, int32_t character0, int32_t character1) = 0;

  // The fade overlay; null when none can be made. The battle deletes it.
  virtual BattleFadeOverlay* CreateFadeOverlay() = 0;

  // A battle without a game around it: no LAN session, game mode 0, local side 0, sides equal
  // players, zero thresholds, no entry records (a continue offer reads as declined), no overlay.
  static BattleEnvironment* Standalone();
};
