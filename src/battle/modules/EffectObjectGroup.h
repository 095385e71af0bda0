#pragma once
// The effect objects of one player: a fixed pool of 16 objects with a free stack and a live list,
// and four collision-box pools of 48 boxes shared by them. Nothing is allocated while a battle
// runs; Take hands out the next free object, Free returns it.
#include <cstdint>

#include "battle/modules/EffectObject.h"

class CollisionBoxPool;

constexpr int32_t kEffectObjectsPerPlayer = 16;
constexpr int32_t kEffectBoxesPerPool = 48;

class EffectObjectGroup {
 public:
  EffectObjectGroup() = default;
  ~EffectObjectGroup();
  EffectObjectGroup(const EffectObjectGroup&) = delete;
  EffectObjectGroup& operator=(const EffectObjectGroup&) = delete;

  // Creates the pools and binds every object to them, its owner and its own owner bit.
  bool Build(int32_t player);
  EffectObject* First() const { return first_; }
  EffectObject* Last() const { return last_; }
  int32_t CountNear() const;
  CollisionBoxPool* GetPool(int32_t i) const { return i >= 0 && i < kBoxPoolCount ? pools_[i] : nullptr; }
  // The next free object appended to the live list; null when all 16 are taken.
  EffectObject* Take();
  void Free(EffectObject* object);
  // Every object back on the free stack, the live list empty, the pools reset.
  void FreeAll();
  int32_t GetTakenCount() const { return taken_; }
  EffectObject* GetObject(int32_t i) { return &objects_[i]; }

 private:
  void Unlink(EffectObject* object);

  EffectObject objects_[kEffectObjectsPerPlayer];
  EffectObject* freeStack_[kEffectObjectsPerPlayer] = {};
  int32_t taken_ = 0;
  EffectObject* first_ = nullptr;
  EffectObject* last_ = nullptr;
  CollisionBoxPool* pools_[kBoxPoolCount] = {};
  void* poolBlocks_[kBoxPoolCount] = {};
  int32_t player_ = 0;
};
