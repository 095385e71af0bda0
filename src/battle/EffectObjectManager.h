#pragma once
// `kModuleEffectObjects`: the effect objects (projectiles and other script-driven objects) of each
// player.
#include <cstdint>

#include "battle/BattleModule.h"
#include "core/Fixed.h"
#include "core/Vec4.h"

class BattleEntity;
class BattleObject;
class CollisionBoxPool;

// What a character's script hands over to start an effect object: where, whose script block
// (character, costume, colour), the facing and the action to play.
struct EffectSpawnRecord {
  Vec4 position;
  int32_t character;
  int32_t costume;
  int32_t colour;
  int32_t facing;
  int32_t action;
};

class EffectObjectManager : public BattleModule {
 public:
  // Non-zero when one of the player's live effect objects has a bit of mask in its state word
  // (the music state looks for 0x40).
  virtual int32_t TestStateWord(int32_t player, uint32_t mask) = 0;

  // What the characters ask of the module; a module without groups answers as if empty.
  // Box pool k (0-3) shared by the player's effect objects; null without a group.
  virtual CollisionBoxPool* GetBoxPool(int32_t, int32_t) { return nullptr; }
  // The number of the player's live effect objects.
  virtual int32_t CountLive(int32_t) { return 0; }
  // Starts one of the player's effect objects from a character's script, carrying the move's
  // script scale and serial number; null when none is free or its script is missing.
  virtual BattleObject* SpawnFromScript(int32_t, const EffectSpawnRecord&, Fixed, int32_t) { return nullptr; }
  // Ends every live effect object of the player (a script clears the screen of them).
  virtual void EndPlayerObjects(int32_t) {}
  // Tells an effect object to end (mode 2: one of its boxes used up its hit limit).
  virtual void EndObject(BattleObject*, int32_t) {}
  // The handle of the model effect an effect object carries; -1 without one.
  virtual int32_t GetModelEffectHandle(BattleEntity*) { return -1; }
};
