#pragma once
// `kModuleEffectObjects`: the effect objects (projectiles and other script-driven objects) of each
// player.
#include <cstdint>

#include "battle/BattleModule.h"

class EffectObjectManager : public BattleModule {
 public:
  // Non-zero when one of the player's live effect objects has a bit of mask in its state word
  // (the music state looks for 0x40).
  virtual int32_t TestStateWord(int32_t player, uint32_t mask) = 0;
};
