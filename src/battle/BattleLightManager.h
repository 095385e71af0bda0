#pragma once
// `kModuleLights`: the battle lights. It owns the battle's LightManager and a list of named
// BattleLights, each bound to one light record and optionally animated by a light motion. The
// stage and the stage scripts create, find and remove lights through it; the battle system hands
// out the light manager it holds.
#include <cstdint>

#include "battle/BattleModule.h"

class BattleLight;
class LightManager;
struct Mat44;

// Kinds of light: a light of kind 1 is placed by the module's transform, others in the world.
constexpr int32_t kLightPlacedByTransform = 1;

class BattleLightManager : public BattleModule {
 public:
  virtual LightManager* GetLightManager() = 0;
  // The named lights; a module without them (a test's) answers null and ignores the calls.
  // A new light on a free record, or null when all 32 records are in use.
  virtual BattleLight* CreateLight(int32_t) { return nullptr; }
  // Unlinks and deletes the light; its record returns to the light manager.
  virtual void RemoveLight(BattleLight*) {}
  // The first light whose name begins with `name` (case-insensitively, at most 31 characters).
  virtual BattleLight* FindLight(const char*) { return nullptr; }
  // 1 when the light is one of the module's (a script's handle may name a removed light).
  virtual int32_t HasLight(const BattleLight*) { return 0; }
  virtual void SetTransform(const Mat44*) {}
  virtual const Mat44* GetTransform() { return nullptr; }
  virtual const Mat44* GetInverseTransform() { return nullptr; }
  // One word kept under the module's lock for its users.
  virtual void SetLockedWord(int32_t) {}
  virtual int32_t GetLockedWord() { return 0; }
};
