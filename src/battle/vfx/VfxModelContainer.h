#pragma once
// The model effects: one model resource per model node of the loaded effect trees (common,
// stage, each player's character) and a pool of model-effect instances.
#include <cstdint>

#include "battle/vfx/VfxContainer.h"
#include "battle/vfx/VfxModelResource.h"
#include "battle/vfx/VfxResourceLayout.h"
#include "core/Fixed.h"
#include "core/Vec4.h"

class VfxModelEffect;

// What an effect object drives its model effect with.
struct VfxInstanceDrive {
  Vec4 position;
  Vec4 direction;
  int32_t animation;
  Fixed frame;
};

class VfxModelContainer : public VfxContainer {
 public:
  static constexpr int32_t kTableCount = 4;  // common, stage, player 0, player 1

  VfxModelContainer() = default;
  ~VfxModelContainer() override;

  int32_t Load(const BattleSetup* setup, int32_t kind, int32_t a, int32_t poolSize) override;
  void Unload(int32_t kind, int32_t a) override;
  int32_t GetKind() const override { return 0; }
  int32_t GetResourceCount(int32_t kind, int32_t a) const override;
  int32_t GetResourceId(int32_t i, int32_t kind, int32_t a) const override;
  const VfxModelRecord* GetResource(int32_t i, int32_t kind, int32_t a) const;
  int32_t Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                Camera* camera) override;

  int32_t SpawnListed(int32_t i, const VfxSpawnParams* params);
  void EndInstance(int32_t handle, int32_t mode);
  VfxModelEffect* GetInstance(int32_t handle) const;
  void SetExtraPass(int32_t on);
  int32_t GetListedCount(int32_t player) const;
  int32_t GetListedId(int32_t i, int32_t player) const;
  int32_t FindListedIndex(VfxEffectId id, int32_t player) const;
  const uint8_t* GetListedMotion(int32_t i, int32_t player) const;
  void UpdateInstance(int32_t handle, const VfxInstanceDrive* record, Camera* camera);

  // The resource of an id in a table (0 common, 1 stage, 2 + player), or null.
  const VfxModelRecord* FindResource(VfxEffectId id, int32_t table) const;

 protected:
  VfxEffect* Slot(int32_t i) const override;

 private:
  // Resources of one source, laid out group by group, entry by entry, variant by variant.
  struct Table {
    VfxResourceLayout layout;
    VfxModelRecord* records = nullptr;
    int32_t recordCount = 0;  // records built (a variant without a model ends the build)
  };

  void BuildResources(int32_t table);
  void FreeTable(int32_t table);
  // The bank index (stage or character id) of a table, -1 without one.
  int32_t TableIndex(int32_t table) const;
  void FreePool();

  Table tables_[kTableCount];
  VfxModelEffect* pool_ = nullptr;
  int32_t maxNodes_ = 1;
  int32_t maxMeshes_ = 1;
  int32_t maxMaterials_ = 1;
};
