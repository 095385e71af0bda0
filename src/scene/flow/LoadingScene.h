#pragma once
// The loading scene of a game mode (ArcadeLoading, TrialLoading, EventLoading, VersusLoading):
// it sends the battle's data requests, shows the versus screen, and requests the mode's battle
// scene at its start so that the battle loads while the versus screen plays; it fades over to
// the battle once the screen has finished and the battle is loaded.
#include <cstdint>

#include "menu/VersusScreen.h"
#include "scene/flow/MenuScene.h"

class GameContext;
struct FlowModeScenes;

// Flags of the versus screen's setup as the loading scenes give them.
constexpr uint32_t kVersusShown = 0x1;
constexpr uint32_t kVersusLaterBattle = 0x2;
constexpr uint32_t kVersusChallengerBattle = 0x4;
constexpr uint32_t kVersusTrial = 0x8;
constexpr uint32_t kVersusEvent = 0x10;
constexpr uint32_t kVersusRivalNext = 0x20;
constexpr uint32_t kVersusBonusNext = 0x40;

class LoadingScene : public MenuScene {
 public:
  LoadingScene(const SceneFactoryRecord& record, int32_t road);

  void Load() override;
  void Start() override;

  // The versus screen's setup from the session (public for the tests).
  static VersusSetupBlock MakeSetup(GameContext& context, int32_t road);

 private:
  static void UpdateTask(TaskHandle* handle);

  const FlowModeScenes& mode_;
};
