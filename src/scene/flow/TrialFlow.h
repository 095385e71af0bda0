#pragma once
// The router of the trial: one player against twelve computer opponents of rising strength,
// each battle a single round, under one clock of 180 seconds that carries over from battle to
// battle together with two of the player's gauges. Requested with a step:
//   0 a new trial, 1 after a decided battle, 2 game over (local ranking), 3 end without a
//   ranking; any other step ends the game at the title.
#include <cstdint>

#include "scene/flow/RouterScene.h"

class TrialFlow final : public RouterScene {
 public:
  explicit TrialFlow(const SceneFactoryRecord& record) : RouterScene(record) {}

  const char* GetName() const override { return "TrialFlow"; }
  void Start() override;

 private:
  void StartNewTrial();
  void AfterBattle();
  void SetUpNextBattle();
};

// The session's trial words to their start (the clock at 180 seconds), both player records
// reset and the builder reset.
void ResetTrialState();
// The local record from the match result, the other side's profile cleared, and the clock, the
// carry word and the two carried gauges taken from the result.
void UpdateTrialAfterBattle();
