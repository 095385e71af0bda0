#pragma once
// The closing scene of a cleared event: the congratulation with the character's pictures and
// music and, for a player with a card, the event's reward (its title picture and the amount of
// in-game currency) over a darkened picture; then 241 frames over the game-over backdrop before
// the event flow's closing step. A player without a card sees the congratulation only.
#include <cstdint>

#include "scene/flow/CongratulationScene.h"

class LayoutNode;
class ProfileTexture;
class SpriteList;

class EventResult final : public CongratulationScene {
 public:
  explicit EventResult(const SceneFactoryRecord& record);
  ~EventResult() override;

  const char* GetName() const override { return "Event Result"; }
  void Start() override;

  int32_t HasCard() const { return hasCard_; }
  int32_t InClosingPhase() const { return closing_; }
  int32_t GetShownReward() const { return reward_; }
  // Colour of the darkening over the congratulation at a frame (0 before it starts).
  static uint32_t DarkeningColour(int32_t frame);

 private:
  void LoadExtras() override;
  void BindExtras(Layout& layout) override;
  void UnloadExtras() override;
  void LoadRewardTitle();

  static void Update(TaskHandle* handle);
  static void ClosingUpdate(TaskHandle* handle);
  static void Render(TaskHandle* handle);
  void UpdateCongratulationPhase();
  void UpdateReward();
  void DrawReward(RenderCore& core);
  void DrawDarkening(RenderCore& core) const;

  int32_t hasCard_ = 0;
  int32_t closing_ = 0;
  int32_t reward_ = 0;
  int32_t titleLoaded_ = 0;
  SpriteList* frameList_ = nullptr;
  ProfileTexture* title_ = nullptr;
  LayoutNode* rewardFrame_ = nullptr;
  LayoutNode* rewardPlate_ = nullptr;
  LayoutNode* rewardAmount_ = nullptr;
};
