#pragma once
// The router of the arcade game. Requested with a step that says what just happened (a new
// game, a continue, a challenger, a decided match, game over), it updates both players' records
// from the last match, fills the battle setup builder for the next battle, requests the next
// scene (character select, loading, ending, end roll, thanks page, ranking, title or logo) and
// hands over to it in the next frame. It has no files and, except while it waits for the LAN
// search, no tasks.
#include <cstdint>

#include "scene/flow/RouterScene.h"

class GameContext;
class LanMatch;

// The steps the router is requested with.
enum ArcadeFlowStep : int32_t {
  kFlowNewGame = 0,
  kFlowContinue = 1,
  kFlowChallenger = 2,
  kFlowDecided = 3,
  kFlowGameOver = 4,
  kFlowNoContinueRules = 5,
};

class ArcadeFlow : public RouterScene {
 public:
  explicit ArcadeFlow(const SceneFactoryRecord& record) : RouterScene(record) {}

  const char* GetName() const override { return "ArcadeFlow"; }
  void Start() override;

  // The flow words to their start, the builder reset, the match result taken; in LAN play both
  // records are reset too.
  static void ResetFlowState(GameContext& context);
  // Both records from the match result (in LAN play the local record and the other side's
  // profile cleared); the result is taken.
  static void UpdateSidesAfterBattle(GameContext& context);

 private:
  // Each returns true when the router hands over at once, false when a LAN wait does it later.
  bool NewGame(GameContext& context);
  bool Continue(GameContext& context);
  bool Challenger(GameContext& context);
  bool Decided(GameContext& context);
  void NextRouteBattle(GameContext& context);
  void RouteEnded(GameContext& context);
  void GameOver(GameContext& context);
  // The LAN search of an arcade game on a linked cabinet; 1 when the wait task now switches.
  int32_t StartLanWait();
  static void LanWaitUpdate(TaskHandle* handle);
  // A new battle seed from the program's generator.
  static int32_t NextSeed();

  LanMatch* match_ = nullptr;
  int32_t local_ = 0;
  int32_t other_ = 1;
};
