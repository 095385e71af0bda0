#pragma once
// The battle scene of a game mode (TrialBattle, EventBattle, VersusBattle; ArcadeBattle builds
// on it): it sets the battle system up from the session's battle setup builder when loaded, is
// ready once the battle is loaded, runs the battle's task lists from its own tasks, and when the
// battle has ended requests the mode's flow scene with the step its outcome leads to.
#include <cstdint>

#include "core/Task.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

struct FlowModeScenes;

class BattleScene : public Scene {
 public:
  BattleScene(const SceneFactoryRecord& record, int32_t road);

  const char* GetName() const override;
  // The battle's data requested and the battle system set up from the builder.
  void Load() override;
  // The battle system's loading step; 1 once the battle is loaded.
  int32_t IsReady() override;
  void Start() override;
  void Stop() override;
  void Unload() override;

  int32_t GetParam() const { return param_; }
  // The battle has ended with an outcome: trial and event take its record as the match result,
  // the mode's flow scene is requested with the step of the outcome and the scene fades over.
  void TakeOutcome(int32_t outcome);
  // The flow step a battle outcome leads to in a mode (trial, event, versus).
  static int32_t StepOfOutcome(int32_t road, int32_t outcome);

 protected:
  // The loading step, polled once per call; a battle whose data cannot be loaded (a negative
  // step) ends the game on the error screen. 1 when loaded.
  int32_t PollLoading();
  void AddBattleTasks(TaskCallback update);
  // The fade over to the requested flow scene; until the switch only the battle runs.
  void LeaveBattle();
  void SwitchUpdate(TaskCallback update);
  void SwitchRender(TaskCallback render);

  static void RenderTask(TaskHandle* handle);
  static void FadeOutUpdate(TaskHandle* handle);

  const FlowModeScenes& mode_;
  int32_t param_;

 private:
  static void UpdateTask(TaskHandle* handle);

  SceneFailureWatch failure_;
  int32_t incomplete_ = 0;
};
