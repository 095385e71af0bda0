/*
 * Hands out stage collision volumes from a fixed array, each paired with a box from a collision
 * box pool whose per-box user data is a StageColiBoxData. Create pops a volume from the free stack
 * indexed by the used count, takes a box, and appends the volume to the in-use list. Remove undoes
 * each of those steps. FromHandle turns a script pointer back into a volume by checking that it
 * falls inside the array, sits on an element boundary and names a volume in use.
 */
#include "battle/stage/StageColiPool.h"

#include <new>

#include "battle/chara/CollisionBoxPool.h"
#include "battle/stage/StageObject.h"

namespace {

constexpr int32_t kBoxDataBytes = static_cast<int32_t>(sizeof(StageColiBoxData));

}  // namespace

StageColiPool::StageColiPool() {
  // The box pool lives inside this block, so the destructor releases the pool before it deletes
  // the block.
  const size_t size = CollisionBoxPool::BlockSize(kCapacity, kBoxDataBytes);
  boxBlock_ = new (std::nothrow) unsigned char[size];
  boxes_ = CollisionBoxPool::Create(kCapacity, boxBlock_, kBoxDataBytes);
  // The free stack starts full, and free_[used_] is always the next volume handed out.
  for (int32_t i = 0; i < kCapacity; ++i) free_[i] = &volumes_[i];
}

StageColiPool::~StageColiPool() {
  while (first_ != nullptr) Remove(first_);
  CollisionBoxPool::Release(boxes_);
  delete[] boxBlock_;
}

StageColiVolume* StageColiPool::Create(StageObject* object) {
  if (used_ >= capacity_ || boxes_ == nullptr) return nullptr;
  CollisionBox* box = boxes_->Allocate(0, 0, 1);
  if (box == nullptr) return nullptr;
  // For example, with used_ at 3 the volume comes from free_[3] and used_ becomes 4.
  StageColiVolume* volume = free_[used_++];
  volume->offset = Vec4{0, 0, 0, 0};
  for (Vec4& p : volume->points) p = Vec4{0, 0, 0, 0};
  volume->objectPrevious = volume->objectNext = nullptr;
  volume->poolPrevious = volume->poolNext = nullptr;
  volume->ClearHit();
  volume->box = box;
  volume->object = nullptr;
  volume->pool = this;
  if (object != nullptr) object->AttachVolume(volume);
  *static_cast<StageColiBoxData*>(box->GetUserData()) = StageColiBoxData{0, volume, kColiNodeWorld, 0};
  volume->poolPrevious = last_;
  if (last_ != nullptr) last_->poolNext = volume;
  else first_ = volume;
  last_ = volume;
  return volume;
}

void StageColiPool::Remove(StageColiVolume* volume) {
  // A volume already removed, with a null box, or one from another pool is left alone, so removing
  // twice does nothing.
  if (volume == nullptr || volume->box == nullptr || volume->pool != this) return;
  boxes_->Free(volume->box);
  volume->box = nullptr;
  if (volume->object != nullptr) volume->object->DetachVolume(volume);
  if (volume->poolPrevious != nullptr) volume->poolPrevious->poolNext = volume->poolNext;
  else first_ = volume->poolNext;
  if (volume->poolNext != nullptr) volume->poolNext->poolPrevious = volume->poolPrevious;
  else last_ = volume->poolPrevious;
  volume->poolPrevious = volume->poolNext = nullptr;
  volume->ClearHit();
  // Freed volumes are pushed back onto the stack, so the most recently freed one is reused first.
  free_[--used_] = volume;
}

void StageColiPool::Update(const Mat44& baseMatrix) {
  for (StageColiVolume* v = first_; v != nullptr; v = v->poolNext) {
    if (v->object == nullptr) v->Update(baseMatrix);
  }
}

CollisionBox* StageColiPool::FirstActiveBox() const { return boxes_ != nullptr ? boxes_->FirstActive() : nullptr; }

StageColiVolume* StageColiPool::FromHandle(const void* handle) {
  const auto address = reinterpret_cast<uintptr_t>(handle);
  const auto begin = reinterpret_cast<uintptr_t>(&volumes_[0]);
  const auto end = reinterpret_cast<uintptr_t>(&volumes_[kCapacity]);
  // A pointer inside the array but off an element boundary is rejected. A free volume, whose box
  // is null, is rejected just below.
  if (address < begin || address >= end || (address - begin) % sizeof(StageColiVolume) != 0) return nullptr;
  StageColiVolume* volume = &volumes_[(address - begin) / sizeof(StageColiVolume)];
  return volume->box != nullptr ? volume : nullptr;
}
