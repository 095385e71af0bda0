#pragma once
// The visual-effects module of the battle: owns the model, emitter and trail containers, wires
// them into the event dispatcher, resolves effect numbers and ids through the effect tables of
// the right source, and runs the "VFX MAIN" tasks that update and draw every effect.
#include <cstdint>

#include "battle/vfx/VfxEffectId.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxPostEffectSnapshot.h"
#include "core/Fixed.h"

class Camera;
class VfxBvsTable;
#include "core/Task.h"

constexpr uint32_t kVfxUpdateKey = 0x5000000;
constexpr uint32_t kVfxRenderKey = 0x7000000;
constexpr uint32_t kVfxTaskGroup = 256;
constexpr uint32_t kVfxTaskAttribute = 257;

class BattleVfxManager : public VfxManager {
 public:
  BattleVfxManager();
  ~BattleVfxManager() override;

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  int32_t SpawnEffect(uint32_t effectId, const VfxSpawnParams* params) override;
  void SetVisibleMask(int32_t mask) override;
  void PlayEventList(int32_t number, const void* data, void* object) override;
  void PlayEffectGroup(int32_t number, const VfxSpawnParams* params) override;
  void QueuePlayerEffect(int16_t value, int32_t player) override;
  void SetSystemEffectFlag(int32_t value) override { systemEffectFlag_ = value; }
  int32_t GetSystemEffectFlag() override { return systemEffectFlag_; }
  VfxModelContainer* GetModelContainer() override;
  VfxContainer* GetContainer(int32_t kind) override;
  int32_t GetVisibleMask() override;
  void ShowContainers(uint32_t bits) override;
  void HideContainers(uint32_t bits) override;
  int32_t GetPlayerEffectState(void* out, int32_t player) override;
  int32_t GetPlayerEffectParams(void* out, int32_t player) override;
  int32_t QueryColorFade(void* out, int32_t player) override;

  // The per-frame work of the two tasks.
  void RunUpdate();
  void RunRender();
  int16_t QueuedNumber(int32_t player) const { return queued_[player]; }
  Fixed Accumulator(int32_t player) const { return accumulator_[player]; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void BeginDraw();
  void EndDraw();
  // The source index of a source: the stage id, a player's character id, or 0.
  int32_t SourceIndex(uint32_t source, int32_t player) const;

  VfxContainer* containers_[kVfxContainerCount] = {};
  int32_t stageId_ = 0;
  int32_t characterIds_[2] = {-1, -1};
  int16_t queued_[2] = {};
  Fixed accumulator_[2] = {};
  int32_t systemEffectFlag_ = 0;
  TaskHandle updateTask_ = nullptr;
  TaskHandle renderTask_ = nullptr;
};

// The battle module factory's entry for `kModuleVfx`.
BattleModule* CreateBattleVfxManager();
