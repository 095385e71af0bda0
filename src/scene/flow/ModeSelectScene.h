#pragma once
// The mode select: a player who has started a game chooses the arcade game, the arcade game
// without challengers, the trial or the event battle on the mode-select screen; the choice
// becomes the session's game mode and the chosen mode's flow scene is requested with step 0.
// The screen cannot be cancelled: the scene leaves by a decision, pressed or timed out.
#include <cstdint>

#include "menu/ModeSelectScreen.h"
#include "scene/flow/MenuScene.h"

class GameContext;

class ModeSelectScene : public MenuScene {
 public:
  explicit ModeSelectScene(const SceneFactoryRecord& record);

  void Load() override;
  void Start() override;

  ModeSelectScreen* GetModeScreen() const { return static_cast<ModeSelectScreen*>(screen_); }
  // The screen's setup from the session (public for the tests).
  static ModeSelectSetup MakeSetup(const GameContext& context);
  // The game mode and the flow scene of a chosen kind (kind 0 for anything unknown).
  static int32_t GameModeOf(int32_t kind);
  static int32_t FlowSceneOf(int32_t kind);

 private:
  static ModeSelectScene* SceneOfTask(TaskHandle* handle);
  static void UpdateTask(TaskHandle* handle);
  static void LeavingTask(TaskHandle* handle);
};
