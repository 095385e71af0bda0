/*
 * Answers the battle system's questions about the game. Session facts (LAN play, game mode, local
 * side, rating thresholds, the stored result) come from GameContext. Entry and continue state
 * comes from GameEntrySides, and the skip lock from the arcade config.
 * InstallGameBattleEnvironment hands one file-local instance to BattleSystem, and
 * RemoveGameBattleEnvironment clears that pointer again. Side counts come from the standalone
 * environment, and each player number is its own side.
 */
#include "framework/GameBattleEnvironment.h"

#include "arcade/ArcadeSystem.h"
#include "battle/BattleEnvironment.h"
#include "battle/BattleSystem.h"
#include "framework/GameEntrySides.h"
#include "scene/GameContext.h"

namespace {

class GameBattleEnvironment final : public BattleEnvironment {
 public:
  int32_t IsLanSession() override;
  int32_t GetGameMode() override;
  int32_t GetLocalSide() override;
  int32_t GetPlayerSide(int32_t player) override;
  int32_t GetSideCount(int32_t side) override;
  int32_t GetRatingThreshold(int32_t kind, int32_t grade) override;
  void StoreMatchResult(const BattleRecord& record) override;
  int32_t IsSkipDisabled() override;

  int32_t GetEntryState(int32_t side) override;
  int32_t GetContinueState(int32_t side) override;
  int32_t GetContinueFrames(int32_t side) override;
  void SetSideOpen(int32_t side, int32_t open) override;
  int32_t SetEntryState(int32_t side, int32_t state) override;
  void ContinuePlay(int32_t side) override;
  void OfferContinue(int32_t side) override;
  void EndContinue(int32_t side) override;

  void NotifyContinueEnded(int32_t side) override;
  void NotifyGameOver(int32_t side) override;
  void NotifyRestart() override;
  void NotifyVersusResult(int32_t winner, int32_t character0, int32_t character1) override;
  BattleFadeOverlay* CreateFadeOverlay() override;
};

// Has static storage, so the pointer handed to BattleSystem stays valid between install and
// removal.
GameBattleEnvironment environment;

}  // namespace

void InstallGameBattleEnvironment() { BattleSystem::Instance().SetEnvironment(&environment); }
void RemoveGameBattleEnvironment() { BattleSystem::Instance().SetEnvironment(nullptr); }

// Any nonzero lanPlay reports 1.
int32_t GameBattleEnvironment::IsLanSession() { return GameContext::Instance().lanPlay != 0 ? 1 : 0; }
int32_t GameBattleEnvironment::GetGameMode() { return GameContext::Instance().gameMode; }
// Only a localSide of exactly 1 reports side 1; 0 or any other value reports side 0.
int32_t GameBattleEnvironment::GetLocalSide() { return GameContext::Instance().localSide == 1 ? 1 : 0; }
int32_t GameBattleEnvironment::GetPlayerSide(int32_t player) { return player; }

int32_t GameBattleEnvironment::GetSideCount(int32_t side) {
  // Side counts come from the standalone environment's answer.
  return BattleEnvironment::Standalone()->GetSideCount(side);
}

// The judge grades against the session's table, which the network service may replace row by
// row; a kind or grade outside the table has no threshold.
int32_t GameBattleEnvironment::GetRatingThreshold(int32_t kind, int32_t grade) {
  // The checks keep kind in 0..2 and grade in 0..4, so (2, 4) reads the last cell while (3, 0) or
  // (0, -1) return 0 without touching the table.
  if (kind < 0 || kind >= 3 || grade < 0 || grade >= 5) return 0;
  return GameContext::Instance().ratingThresholds.rows[kind][grade];
}

void GameBattleEnvironment::StoreMatchResult(const BattleRecord& record) {
  // The context keeps one result, so each match overwrites the previous one.
  GameContext::Instance().matchResult = record;
}

int32_t GameBattleEnvironment::IsSkipDisabled() {
  // Any nonzero introSkipLock becomes 1.
  return ArcadeSystem::Instance().Config().introSkipLock != 0 ? 1 : 0;
}

// Entry and continue calls pass unchanged to GameEntrySides, which holds each side's state.
int32_t GameBattleEnvironment::GetEntryState(int32_t side) { return GameEntrySides::State(side); }

int32_t GameBattleEnvironment::GetContinueState(int32_t side) {
  return GameEntrySides::ContinueState(side);
}

int32_t GameBattleEnvironment::GetContinueFrames(int32_t side) {
  return GameEntrySides::ContinueFrames(side);
}

void GameBattleEnvironment::SetSideOpen(int32_t side, int32_t open) {
  GameEntrySides::SetOpen(side, open);
}

int32_t GameBattleEnvironment::SetEntryState(int32_t side, int32_t state) {
  return GameEntrySides::SetState(side, state);
}

void GameBattleEnvironment::ContinuePlay(int32_t side) { GameEntrySides::ContinuePlay(side); }
void GameBattleEnvironment::OfferContinue(int32_t side) { GameEntrySides::OfferContinue(side); }
void GameBattleEnvironment::EndContinue(int32_t side) { GameEntrySides::EndContinue(side); }

// The battle has moved the side on; the arcade starts what the new state shows.
void GameBattleEnvironment::NotifyContinueEnded(int32_t side) {
  GameEntrySides::StartNameEntry(side);
}

void GameBattleEnvironment::NotifyGameOver(int32_t side) { GameEntrySides::StartGameOver(side); }

// A restart needs nothing from the game.
void GameBattleEnvironment::NotifyRestart() {}

void GameBattleEnvironment::NotifyVersusResult(int32_t winner, int32_t character0,
                                               int32_t character1) {
  GameEntrySides::AddVersusResult(winner, character0, character1);
}

// The game supplies no fade overlay, so the battle always receives null.
BattleFadeOverlay* GameBattleEnvironment::CreateFadeOverlay() { return nullptr; }
