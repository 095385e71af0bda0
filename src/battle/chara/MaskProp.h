#pragma once
// A mask that flies off the head and lies face up on the floor.
#include "battle/chara/OptionProp.h"

class MaskProp : public OptionProp {
 public:
  using OptionProp::OptionProp;
  void Fly(float dt) override;
};

OptionProp* CreateMaskProp(const OptionPropEntry& entry, ModelInstance* mainModel);
