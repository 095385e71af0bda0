#pragma once
// `kModuleEffectObjects`: one group of effect objects per player. "EFC PRECOLI" keeps every live
// object's previous position and flags and runs its hit timers before the characters' collision
// pass; "EFC EXEC" moves the objects, advances their scripts and attached effects, steps their
// states, reshapes their boxes and frees the ones that ended, after the characters' execution.
#include <cstdint>

#include "battle/EffectObjectManager.h"
#include "battle/modules/EffectObjectGroup.h"

#include "core/Task.h"

constexpr uint32_t kKeyEffectPreCollision = 0x2100000;
constexpr uint32_t kKeyEffectExec = 0x2400000;
constexpr uint32_t kEffectTaskGroup = 4;
constexpr uint32_t kEffectTaskAttributes = 0x1001;
constexpr int32_t kEffectGroupsMax = 2;

class BattleEffectObjects : public EffectObjectManager {
 public:
  static BattleModule* Create();

  ~BattleEffectObjects() override { Unload(); }

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}
  int32_t TestStateWord(int32_t player, uint32_t mask) override;
  CollisionBoxPool* GetBoxPool(int32_t player, int32_t k) override;
  int32_t CountLive(int32_t player) override;
  BattleObject* SpawnFromScript(int32_t player, const EffectSpawnRecord& record, Fixed scale, int32_t index) override;
  void EndPlayerObjects(int32_t player) override;
  void EndObject(BattleObject* object, int32_t mode) override;
  int32_t GetModelEffectHandle(BattleEntity* object) override;

  EffectObjectGroup* GetGroup(int32_t player) const;
  int32_t GetGroupCount() const { return count_; }
  // Takes a free object of the player's group and spawns it; null when none is free or its
  // script is missing.
  EffectObject* SpawnObject(int32_t player, const EffectSpawnRecord& record);

  void RunPreCollision();
  void RunExec();

 private:
  static void PreTask(TaskHandle* handle);
  static void ExecTask(TaskHandle* handle);
  // The object of one of the groups that is this battle object, or null.
  EffectObject* OwnObject(BattleObject* object) const;

  EffectObjectGroup* groups_[kEffectGroupsMax] = {};
  int32_t count_ = 0;
};
