#pragma once
// `kModuleVfx`: the visual effects. Characters, effect objects and the battle start every
// effect through these operations: by effect number (event lists and effect groups of the effect
// tables) or by effect id with spawn parameters. The round flow spawns the system effects of a
// finish, and the battle shows or hides every effect each frame.
#include <cstdint>

#include "battle/BattleModule.h"

struct VfxSpawnParams;
class VfxContainer;
class VfxModelContainer;

constexpr uint32_t kVfxEffectRoundFinish = 0xF0000002u;
constexpr uint32_t kVfxEffectFinishEnd = 0xF0000003u;

class VfxManager : public BattleModule {
 public:
  // The container's instance handle, or -1 when nothing started.
  virtual int32_t SpawnEffect(uint32_t effectId, const VfxSpawnParams* params) = 0;
  // -1: everything visible.
  virtual void SetVisibleMask(int32_t mask) = 0;
  // Plays an event list for a battle object; data points at the script command's argument
  // record (kind, a, b, c).
  virtual void PlayEventList(int32_t number, const void* data, void* object) {
    (void)number;
    (void)data;
    (void)object;
  }
  virtual void PlayEffectGroup(int32_t number, const VfxSpawnParams* params) {
    (void)number;
    (void)params;
  }
  // A value below 5 is kept for the player and played as common event list value + 79 while the
  // character is in state kind 21, 23 or 24.
  virtual void QueuePlayerEffect(int16_t value, int32_t player) {
    (void)value;
    (void)player;
  }
  virtual void SetSystemEffectFlag(int32_t value) { (void)value; }
  virtual int32_t GetSystemEffectFlag() { return 0; }
  virtual VfxModelContainer* GetModelContainer() { return nullptr; }
  virtual VfxContainer* GetContainer(int32_t kind) {
    (void)kind;
    return nullptr;
  }
  virtual int32_t GetVisibleMask() { return -1; }
  virtual void ShowContainers(uint32_t bits) { (void)bits; }
  virtual void HideContainers(uint32_t bits) { (void)bits; }
  // The player's colour record (two colours) and state word, and the player's focus record
  // (twelve words) and its first word; 0 for other players.
  virtual int32_t GetPlayerEffectState(void* out, int32_t player) {
    (void)out;
    (void)player;
    return 0;
  }
  virtual int32_t GetPlayerEffectParams(void* out, int32_t player) {
    (void)out;
    (void)player;
    return 0;
  }
  virtual int32_t QueryColorFade(void* out, int32_t player) {
    (void)out;
    (void)player;
    return 0;
  }
};
