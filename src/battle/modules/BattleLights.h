#pragma once
// The battle light module: the battle's LightManager with its 32 records and the list of named
// BattleLights. "LIGHT MAIN" advances every light's motion and writes the result into its record;
// lights that died are removed. Lights are created during loading by the stage on the battle
// loader thread while the main thread runs; the list itself is not locked, only the one word of
// SetLockedWord is.
#include <cstdint>

#include "battle/BattleLightManager.h"
#include "core/Mat44.h"
#include "platform/system/CriticalSection.h"

class BattleLight;
#include "core/Task.h"

constexpr uint32_t kKeyLightMain = 0x6000000;
constexpr uint32_t kLightTaskGroup = 16;
constexpr uint32_t kLightTaskAttributes = 0x201;

class BattleLights : public BattleLightManager {
 public:
  static BattleModule* Create();

  BattleLights();
  ~BattleLights() override;

  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override { RemoveAll(); }
  void Notify(int32_t, intptr_t, void*) override {}

  LightManager* GetLightManager() override { return lights_; }
  BattleLight* CreateLight(int32_t kind) override;
  void RemoveLight(BattleLight* light) override;
  BattleLight* FindLight(const char* name) override;
  int32_t HasLight(const BattleLight* light) override;
  void SetTransform(const Mat44* matrix) override;
  const Mat44* GetTransform() override { return &transform_; }
  const Mat44* GetInverseTransform() override { return &inverse_; }
  void SetLockedWord(int32_t value) override;
  int32_t GetLockedWord() override { return lockedWord_; }

  // Runs "LIGHT MAIN" once with the given global frame step.
  void Update(float step);
  int32_t GetLightCount() const { return count_; }
  BattleLight* First() const { return first_; }

 private:
  void RemoveAll();
  static void MainTask(TaskHandle* handle);

  Mat44 transform_;
  Mat44 inverse_;
  LightManager* lights_ = nullptr;
  BattleLight* first_ = nullptr;
  BattleLight* last_ = nullptr;
  int32_t count_ = 0;
  int32_t lockedWord_ = 0;
  platform::CriticalSection lock_;
  TaskHandle mainTask_ = nullptr;
};
