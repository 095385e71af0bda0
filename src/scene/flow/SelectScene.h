#pragma once
// The character select of a game mode (ArcadeSelect, TrialSelect, EventSelect, VersusSelect):
// it hosts the character-select screen, writes the sides' choices into their player records and
// the battle setup builder through the mode's selection callback, and once both sides have
// chosen requests the mode's loading scene and fades over to it when the screen has left.
#include <cstdint>

#include "menu/SelectSetupBlock.h"
#include "scene/flow/MenuScene.h"

class CharaSelectScreen;
class GameContext;
struct FlowModeScenes;

// The cursor's character of a side that arrives without one.
constexpr int32_t kSelectDefaultCharacter[2] = {15, 0};

class SelectScene : public MenuScene {
 public:
  SelectScene(const SceneFactoryRecord& record, int32_t road);

  void Load() override;
  void Start() override;

  CharaSelectScreen* GetSelectScreen() const;
  // The setup the screen is made with, from the session (public for the tests).
  static SelectSetupBlock MakeSetup(const GameContext& context, int32_t road);
  static CharaSelectCallback CallbackOf(int32_t road);
  // A side without a character gets the cursor's default, in its record and the builder.
  static void GiveDefaultCharacters(GameContext& context);
  // The mode's selection callbacks.
  static void ArcadeChoice(int32_t event, int32_t side, const PlayerSetup* profile);
  static void TrialChoice(int32_t event, int32_t side, const PlayerSetup* profile);
  static void EventChoice(int32_t event, int32_t side, const PlayerSetup* profile);
  static void VersusChoice(int32_t event, int32_t side, const PlayerSetup* profile);

 private:
  static SelectScene* SelectOf(TaskHandle* handle);
  static void UpdateTask(TaskHandle* handle);
  static void LeavingTask(TaskHandle* handle);
  static void MenuOnlyTask(TaskHandle* handle);
  void Update();
  void KeepChallengerWatch();

  const FlowModeScenes& mode_;
};

