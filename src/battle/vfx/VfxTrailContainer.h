#pragma once
// The trail effects: resources and texture lists kept like the emitter effects' (with "#BTR" data
// and the "VfxDecalColorFix" program), and a pool of 64 trail-effect instances.
#include <cstdint>

#include "battle/vfx/VfxEmitterContainer.h"

class VfxTrailEffect;

class VfxTrailContainer : public VfxEmitterContainer {
 public:
  static constexpr int32_t kDefaultTrailPool = 64;

  VfxTrailContainer() = default;
  ~VfxTrailContainer() override;

  int32_t GetKind() const override { return 2; }
  int32_t Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                Camera* camera) override;
  void Update(Camera* camera) override;
  void Draw(Camera* camera) override;
  VfxTrailEffect* GetTrailInstance(int32_t handle) const;

 protected:
  VfxEffect* Slot(int32_t i) const override;
  uint32_t AssetKind() const override { return kVfxKindTrail; }
  bool CheckData(const uint8_t* data, uint32_t size) const override;
  const char* SharedProgram() const override { return "VfxDecalColorFix"; }
  int32_t DefaultPoolSize() const override { return kDefaultTrailPool; }
  bool AllocatePool(int32_t size) override;
  void FreePoolStorage() override;

 private:
  VfxTrailEffect* trails_ = nullptr;
};
