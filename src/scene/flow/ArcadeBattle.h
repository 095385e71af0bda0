#pragma once
// The battle scene of the arcade game. Besides the common battle scene it loads the computer-
// challenger screen that announces a rival or a secret opponent as the next battle, plays it
// after a won battle before fading to the arcade flow, waits for the other cabinet when a LAN
// challenger joins, and keeps a won LAN battle open for challengers until the search has ended.
#include <cstdint>

#include "scene/flow/BattleScene.h"

// Kinds of the computer-challenger screen.
constexpr int32_t kComScreenRival = 0;
constexpr int32_t kComScreenSecret = 1;
constexpr int32_t kComScreenNone = 2;

class ArcadeBattle : public BattleScene {
 public:
  ArcadeBattle(const SceneFactoryRecord& record, int32_t road);

  void Load() override;
  // Polls the battle's loading; with a challenger screen due, ready once that screen is loaded.
  int32_t IsReady() override;
  void Start() override;
  void Unload() override;

  int32_t GetComScreenKind() const { return comKind_; }
  // The challenger screen due after this battle is chosen and its loading started.
  void PrepareComScreen();
  // The battle has ended with an outcome: its record becomes the match result and the arcade
  // flow is requested with the step of the outcome; a won battle may first play the challenger
  // screen or wait for the LAN search.
  void TakeOutcome(int32_t outcome);
  // The challenger screen due after this battle, from the local player's route.
  static int32_t NextComIntrusion();

 private:
  static ArcadeBattle* BattleOf(TaskHandle* handle);
  static void UpdateTask(TaskHandle* handle);
  static void LanStartWait(TaskHandle* handle);
  static void LanEndWait(TaskHandle* handle);
  static void ComIntrusionWait(TaskHandle* handle);
  void StartBattle();
  // A won battle: the flow's next step, then the challenger screen or the LAN wait.
  void MatchDecided();
  void ShowComScreen();

  int32_t comKind_ = kComScreenNone;
};
