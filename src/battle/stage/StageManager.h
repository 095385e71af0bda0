#pragma once
// Battle module 1: the stage. The battle system calls these operations every frame; the stage
// subsystem builds the module itself.
#include <cstdint>

#include "battle/BattleModule.h"

class GlobalShaderParams;

class StageManager : public BattleModule {
 public:
  // The stage dim level 0..1 (slow motion darkens the stage).
  virtual void SetDimLevel(float level) = 0;
  // 15 while the battle draws the stage, else 0.
  virtual void SetDrawMask(int32_t mask) = 0;
  virtual void ApplyFog(GlobalShaderParams* params) = 0;
  virtual void ApplyAmbientOcclusion(GlobalShaderParams* params) = 0;
};
