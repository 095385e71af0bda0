/*
 * Keeps one player's effect objects in a fixed array. freeStack_ from index taken_ upward holds
 * the free objects, and a doubly linked live list runs from first_ to last_ in the order they were
 * taken. Build allocates the box pools from raw blocks and binds every object. Take pops from the
 * free stack and appends to the list. Free unlinks the object, releases its boxes, script and
 * effect, and pushes it back.
 */
#include "battle/modules/EffectObjectGroup.h"

#include <new>

#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/ScriptBox.h"

EffectObjectGroup::~EffectObjectGroup() {
  for (int32_t k = 0; k < kBoxPoolCount; ++k) {
    CollisionBoxPool::Release(pools_[k]);
    pools_[k] = nullptr;
    ::operator delete(poolBlocks_[k], std::nothrow);
    poolBlocks_[k] = nullptr;
  }
}

bool EffectObjectGroup::Build(int32_t player) {
  player_ = player;
  // Each raw block is sized for kEffectBoxesPerPool boxes, each with a ScriptBoxData user area.
  const size_t size = CollisionBoxPool::BlockSize(kEffectBoxesPerPool, sizeof(ScriptBoxData));
  bool ok = true;
  for (int32_t k = 0; k < kBoxPoolCount; ++k) {
    poolBlocks_[k] = ::operator new(size, std::nothrow);
    pools_[k] = poolBlocks_[k] != nullptr
                    ? CollisionBoxPool::Create(kEffectBoxesPerPool, poolBlocks_[k], sizeof(ScriptBoxData))
                    : nullptr;
    // A failed pool makes Build return false, but the objects are still bound and FreeAll skips
    // the null pools.
    ok = ok && pools_[k] != nullptr;
  }
  for (int32_t i = 0; i < kEffectObjectsPerPlayer; ++i) {
    objects_[i].Bind(player, 1u << i, pools_);
  }
  FreeAll();
  return ok;
}

int32_t EffectObjectGroup::CountNear() const {
  int32_t n = 0;
  for (EffectObject* o = first_; o != nullptr; o = o->GetNext()) n += o->IsNear();
  return n;
}

EffectObject* EffectObjectGroup::Take() {
  // taken_ is both the count of live objects and the index of the next free entry.
  if (taken_ >= kEffectObjectsPerPlayer) return nullptr;
  EffectObject* object = freeStack_[taken_++];
  object->previousLive_ = last_;
  object->nextLive_ = nullptr;
  if (last_ != nullptr) {
    last_->nextLive_ = object;
  } else {
    first_ = object;
  }
  last_ = object;
  return object;
}

void EffectObjectGroup::Unlink(EffectObject* object) {
  if (object->previousLive_ != nullptr) {
    object->previousLive_->nextLive_ = object->nextLive_;
  } else {
    first_ = object->nextLive_;
  }
  if (object->nextLive_ != nullptr) {
    object->nextLive_->previousLive_ = object->previousLive_;
  } else {
    last_ = object->previousLive_;
  }
  object->previousLive_ = object->nextLive_ = nullptr;
}

void EffectObjectGroup::Free(EffectObject* object) {
  // Null, a free object or an empty group are ignored, so freeing the same object twice does
  // nothing.
  if (object == nullptr || taken_ <= 0 || object->GetState() == kEffectFree) return;
  Unlink(object);
  object->ReleaseBoxes();
  if (ActionScriptPlayer* player = object->GetScriptPlayer()) player->Unbind();
  object->EndEffect();
  object->SetState(kEffectFree);
  // The freed object is the next one Take hands out (last in, first out).
  freeStack_[--taken_] = object;
}

void EffectObjectGroup::FreeAll() {
  // Only the lists and pools are reset. Boxes, scripts and effect instances of live objects are
  // not released here.
  for (int32_t i = 0; i < kEffectObjectsPerPlayer; ++i) {
    objects_[i].previousLive_ = objects_[i].nextLive_ = nullptr;
    objects_[i].SetState(kEffectFree);
    freeStack_[i] = &objects_[i];
  }
  taken_ = 0;
  first_ = last_ = nullptr;
  for (CollisionBoxPool* pool : pools_) {
    if (pool != nullptr) pool->Reset();
  }
}
