#pragma once
// Battle module 2: the visual effects. The round flow spawns the system effects of a finish, and
// the battle shows or hides every effect each frame.
#include <cstdint>

#include "battle/BattleModule.h"

struct VfxSpawnParams;

constexpr uint32_t kVfxEffectRoundFinish = 0xF0000002u;
constexpr uint32_t kVfxEffectFinishEnd = 0xF0000003u;

class VfxManager : public BattleModule {
 public:
  virtual void SpawnEffect(uint32_t effectId, const VfxSpawnParams* params) = 0;
  // -1: everything visible.
  virtual void SetVisibleMask(int32_t mask) = 0;
};
