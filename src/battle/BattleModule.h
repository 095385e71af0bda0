#pragma once
// The interface of the eleven battle modules (characters, stage, effects, HUD, camera, lights,
// sound, effect objects, command input, network input sync, computer opponent) and the record
// every module's Start and Restart receive.
#include <cstdint>

struct BattleSetup;

enum BattleModuleId : int32_t {
  kModuleCharacters = 0,
  kModuleStage = 1,
  kModuleVfx = 2,
  kModuleHud = 3,
  kModuleCamera = 4,
  kModuleLights = 5,
  kModuleSound = 6,
  kModuleEffectObjects = 7,
  kModuleCommands = 8,
  kModuleNetSync = 9,
  kModuleCom = 10,
  kBattleModuleCount = 11,
};

constexpr int32_t kStartInfoPlayerWords = 9;

// Handed to every module's Start and Restart. Each player block holds the first nine words of the
// judge's match record of that player: the finish kinds of the rounds won (seven), the won-round
// count and the score. Round index 0 is the fresh start of a match.
struct RoundStartInfo {
  const BattleSetup* setup;
  int32_t players[2][kStartInfoPlayerWords];
  int32_t roundIndex;
};

class BattleModule {
 public:
  // Deletes the module; null is ignored.
  static void Release(BattleModule* module) { delete module; }

  virtual ~BattleModule() = default;
  // Runs on the battle loader thread for every module but the HUD.
  virtual void Load(const BattleSetup* setup) = 0;
  virtual int32_t IsReady() = 0;
  virtual void Start(const RoundStartInfo* info) = 0;
  virtual void Stop() = 0;
  virtual void Unload() = 0;
  virtual void Restart(const RoundStartInfo* info) {
    Stop();
    Start(info);
  }
  // Module-specific events; a carries a value or an address.
  virtual void Notify(int32_t event, intptr_t a, void* b) = 0;
};
