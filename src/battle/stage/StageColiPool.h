#pragma once
// The stage's collision volumes: 128 volumes and a box pool of 128 boxes built once, free stacks
// and the list of volumes in use in creation order. Volumes bound to an object are rebuilt by
// that object after its pose (in the object jobs); the others by the pool in the pool job. The
// characters' collision passes walk the active boxes of the box pool.
#include <cstdint>

#include "battle/stage/StageColiVolume.h"

class CollisionBoxPool;

class StageColiPool {
 public:
  static constexpr int32_t kCapacity = 128;

  StageColiPool();
  virtual ~StageColiPool();
  StageColiPool(const StageColiPool&) = delete;
  StageColiPool& operator=(const StageColiPool&) = delete;

  // A new volume bound to the object (or to none); null when all 128 are in use.
  StageColiVolume* Create(StageObject* object);
  void Remove(StageColiVolume* volume);
  // The volumes without an object.
  virtual void Update(const Mat44& baseMatrix);
  virtual CollisionBox* FirstActiveBox() const;
  // The volume a script handle names: a volume of this pool that is in use, else null.
  StageColiVolume* FromHandle(const void* handle);

  int32_t GetUsedCount() const { return used_; }
  int32_t GetCapacity() const { return capacity_; }
  StageColiVolume* First() const { return first_; }

 private:
  unsigned char* boxBlock_ = nullptr;
  CollisionBoxPool* boxes_ = nullptr;
  StageColiVolume volumes_[kCapacity];
  StageColiVolume* free_[kCapacity];
  StageColiVolume* first_ = nullptr;
  StageColiVolume* last_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = kCapacity;
};
