#pragma once
// The closing scene of a cleared trial: the congratulation with the character's pictures and
// music for 360 frames, then the ranking name entry over the game-over backdrop for at least 240
// frames; the trial flow's game-over step (local ranking) follows.
#include <cstdint>

#include "scene/flow/CongratulationScene.h"

class TrialResult final : public CongratulationScene {
 public:
  static constexpr int32_t kNameEntryPhase = 0;  // the side is entering its name
  static constexpr int32_t kNameEntryDone = 1;

  explicit TrialResult(const SceneFactoryRecord& record) : CongratulationScene(record) {}

  const char* GetName() const override { return "Trial Result"; }
  void Start() override;

  // -1 during the congratulation, else kNameEntryPhase or kNameEntryDone.
  int32_t GetPhase() const { return phase_; }
  // The side whose name is entered.
  static int32_t NameEntrySide();

 private:
  static void Update(TaskHandle* handle);
  static void NameEntryUpdate(TaskHandle* handle);
  static void Render(TaskHandle* handle);
  void UpdateCongratulationPhase();
  void StartNameEntry();
  void UpdateNameEntry();

  int32_t phase_ = -1;
};
