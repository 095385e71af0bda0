#pragma once
// The game-over screen (scene 33): the game-over picture for at least 240 frames and until no
// side is in the ranking name entry, then back to the flow of the game mode, which decides what
// comes next (ranking, title or attract). The sides still playing go to the name entry (param
// bit 0) or to their game over; param bit 1 plays the game-over jingle.
#include <cstdint>

#include "scene/GameOverBackdrop.h"
#include "scene/closing/ClosingScene.h"

class GameOver : public ClosingScene {
 public:
  static constexpr int32_t kNameEntryFlag = 1;
  static constexpr int32_t kJingleFlag = 2;
  static constexpr int32_t kJingleCue = 7;

  enum Phase : int32_t { kBeforeStart = -1, kWaiting = 0, kFinishing = 1 };

  explicit GameOver(const SceneFactoryRecord& record);
  ~GameOver() override;

  const char* GetName() const override { return "GameOver"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Unload() override;

  // Requests the flow scene of the session's game mode with its game-over step (the logo
  // scene for a mode without a flow of its own).
  void LeaveToFlow();

  int32_t GetFlags() const { return flags_; }
  int32_t GetPhase() const { return phase_; }
  const GameOverBackdrop* GetBackdrop() const { return backdrop_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Update(TaskHandle* handle);
  static bool AnySideInNameEntry();

  int32_t flags_;
  int32_t phase_ = kBeforeStart;
  GameOverBackdrop* backdrop_ = nullptr;
};
