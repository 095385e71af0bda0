#pragma once
// The emitter effects: one resource per emitter node of the loaded effect trees (its "#EME" data,
// checked once here, and the material library it draws with), one texture list per source, and a
// pool of emitter-effect instances that each run a particle effect. The trail container keeps its
// resources the same way.
#include <cstdint>

#include "battle/vfx/VfxContainer.h"
#include "battle/vfx/VfxEffectEntry.h"
#include "battle/vfx/VfxResourceLayout.h"

class MaterialLibrary;
class TextureList;
class VfxEmitterEffect;

struct VfxEmitterResource {
  VfxEffectEntry entry;      // mainData is null when its "#EME" data failed the check
  MaterialLibrary* materials;  // the node's own, or the container's shared library
  bool ownMaterials;
};

class VfxEmitterContainer : public VfxContainer {
 public:
  static constexpr int32_t kTableCount = 4;  // common, stage, player 0, player 1
  static constexpr int32_t kDefaultPool = 256;

  VfxEmitterContainer() = default;
  ~VfxEmitterContainer() override;
  VfxEmitterContainer(const VfxEmitterContainer&) = delete;
  VfxEmitterContainer& operator=(const VfxEmitterContainer&) = delete;

  int32_t Load(const BattleSetup* setup, int32_t kind, int32_t a, int32_t poolSize) override;
  void Unload(int32_t kind, int32_t a) override;
  int32_t GetKind() const override { return 1; }
  int32_t GetResourceCount(int32_t kind, int32_t a) const override;
  int32_t GetResourceId(int32_t i, int32_t kind, int32_t a) const override;
  const VfxEmitterResource* GetResource(int32_t i, int32_t kind, int32_t a) const;
  int32_t Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                Camera* camera) override;
  void Update(Camera* camera) override;
  void Draw(Camera* camera) override;
  VfxEmitterEffect* GetInstance(int32_t handle) const;

  const VfxEmitterResource* FindResource(VfxEffectId id, int32_t table) const;
  MaterialLibrary* SharedMaterials() const { return shared_; }

 protected:
  struct Table {
    VfxResourceLayout layout;
    VfxEmitterResource* records = nullptr;
    TextureList* textures = nullptr;
  };

  VfxEffect* Slot(int32_t i) const override;
  // What differs for trails: the asset kind of the ids, the check of a node's main data, the
  // shared program, the default pool and the instance type of the pool.
  virtual uint32_t AssetKind() const { return kVfxKindEmitter; }
  virtual bool CheckData(const uint8_t* data, uint32_t size) const;
  virtual const char* SharedProgram() const { return "VfxDecalColor"; }
  virtual int32_t DefaultPoolSize() const { return kDefaultPool; }
  virtual bool AllocatePool(int32_t size);
  virtual void FreePoolStorage();
  bool HasPool() const { return poolSize_ > 0; }
  int32_t TableOfSpawn(VfxEffectId id, int32_t player) const;
  int32_t TableIndex(int32_t table) const;
  const Table& TableAt(int32_t table) const { return tables_[table]; }
  // The closing run after the instances' draws.
  static void CloseDraw();

 private:
  void BuildResources(int32_t table);
  void FreeTable(int32_t table);
  void FreePool();

  Table tables_[kTableCount];
  MaterialLibrary* shared_ = nullptr;
  VfxEmitterEffect* pool_ = nullptr;
};
