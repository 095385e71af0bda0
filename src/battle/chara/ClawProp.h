#pragma once
// A claw that spins off the hand: its flying shape (node "GIM4") shows from the knock-away, its
// lying shape (node "GIM6") from the landing.
#include "battle/chara/OptionProp.h"

class ClawProp : public OptionProp {
 public:
  ClawProp(const OptionPropEntry& entry, ModelInstance* mainModel);
  void Fly(float dt) override;
  int32_t GetFlyingNode() const { return flyingNode_; }
  int32_t GetLyingNode() const { return lyingNode_; }

 private:
  void ShowShape(bool flying);

  int32_t flyingNode_;
  int32_t lyingNode_;
};

OptionProp* CreateClawProp(const OptionPropEntry& entry, ModelInstance* mainModel);
