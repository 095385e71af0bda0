/*
 * Owns the single pool of 64-byte binder slots: one aligned block of kCapacity slots addressed by
 * generation-checked handles, created on the first Instance call.
 */
#include "graphics/material/ShaderParamBinderPool.h"

#include "core/AlignedAlloc.h"
#include "platform/system/ProgramEnding.h"

ShaderParamBinderPool& ShaderParamBinderPool::Instance() {
  static ShaderParamBinderPool pool;
  return pool;
}

ShaderParamBinderPool::ShaderParamBinderPool() {
  // 16384 slots x 64 bytes makes one 1 MiB block.
  slots_ = static_cast<uint8_t*>(AllocAligned64(kCapacity * kSlotBytes));
  Reset();
}

ShaderParamBinderPool::~ShaderParamBinderPool() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  FreeAligned64(slots_);
}

void ShaderParamBinderPool::Reset() {
  // If the block could not be allocated, the handles still get one slot, but Slot returns null
  // because slots_ is null, so no binder can be placed.
  handles_.Init(slots_ != nullptr ? kCapacity : 1, kTag);
}

void* ShaderParamBinderPool::Slot(uint32_t handle) {
  if (slots_ == nullptr || !handles_.IsValid(handle)) return nullptr;
  return slots_ + ResourceHandlePool::SlotOf(handle) * kSlotBytes;
}
