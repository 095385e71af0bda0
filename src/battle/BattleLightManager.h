#pragma once
// Battle module 5: the battle lights. The battle system hands out the light manager it holds.
#include "battle/BattleModule.h"

class LightManager;

class BattleLightManager : public BattleModule {
 public:
  virtual LightManager* GetLightManager() = 0;
};
