#pragma once
// The stage's particle effects: 128 records built once with fixed ids, a free stack and the
// list of effects in use in creation order, and the cache of their material sets. Scripts create
// and steer effects in the script job; the pool updates them in the stage's effect job, draws
// them in the stage's render task and frees the ones whose running effect is gone.
#include <cstdint>

#include "battle/stage/StageEffect.h"
#include "battle/stage/StageMaterialCache.h"

class StageManager;

class StageEffectPool {
 public:
  static constexpr int32_t kCapacity = 128;

  // `stage` gives the base matrix, the forces, the frame step and the texture pool (may be
  // null in tests: world space, no forces, step 1, no textures).
  explicit StageEffectPool(StageManager* stage);
  // Releases the resources of every effect.
  virtual ~StageEffectPool();
  StageEffectPool(const StageEffectPool&) = delete;
  StageEffectPool& operator=(const StageEffectPool&) = delete;

  // The next free record with its generation moved on and its resources set, appended to the
  // list; null when all 128 are in use.
  StageEffect* Create(const StagePackBlock& particles, const StagePackBlock& materials,
                      const StagePackBlock& textures);
  // The effect in use with this id, or null.
  StageEffect* Find(int32_t id) const;
  void Update();
  void Draw();
  // Frees every effect marked temporary (the stage stops).
  void RemoveTemporary();
  void RemoveAll();
  // While held (the stage's set-up scripts run on the loader thread), created effects start in
  // their first update instead of at once.
  void HoldStarts(bool held) { startsHeld_ = held; }
  bool StartsHeld() const { return startsHeld_; }

  StageMaterialCache& Materials() { return materials_; }
  StageManager* Stage() const { return stage_; }
  // Drawn with effects that bring no material set of their own: the particle program.
  MaterialLibrary* DefaultMaterials();
  int32_t GetUsedCount() const { return used_; }
  StageEffect* First() const { return first_; }

 private:
  void Free(StageEffect* effect);

  StageManager* stage_;
  StageEffect* first_ = nullptr;
  StageEffect* last_ = nullptr;
  StageEffect* free_[kCapacity];
  StageEffect effects_[kCapacity];
  int32_t used_ = 0;
  StageMaterialCache materials_;
  MaterialLibrary* defaultMaterials_ = nullptr;
  bool startsHeld_ = false;
};

// The first id of record i; each use of the record adds 1 to the low byte.
constexpr int32_t StageEffectIdBase(int32_t record) { return (record + 1) * 256; }
