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
  // Plays an event list of the source's effects; data points at the script command's data.
  virtual void PlayEventList(int32_t list, const void* data, void* source) {
    (void)list;
    (void)data;
    (void)source;
  }
  // Starts every member of an effect group (hits, clashes) where the parameters say.
  virtual void PlayEffectGroup(int32_t group, const VfxSpawnParams* params) {
    (void)group;
    (void)params;
  }
};
