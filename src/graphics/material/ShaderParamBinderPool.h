#pragma once
// The slots every shader-parameter binder lives in: 16384 fixed slots with generation-checked
// handles (tag 1), so building and releasing materials allocates nothing for their parameters.
// No lock: one thread at a time creates and releases materials.
#include <cstddef>
#include <cstdint>

#include "graphics/resource/ResourceHandlePool.h"

class ShaderParamBinderPool {
 public:
  static constexpr uint32_t kCapacity = 16384;
  static constexpr uint8_t kTag = 1;
  static constexpr size_t kSlotBytes = 64;  // the largest binder fits; checked where defined

  static ShaderParamBinderPool& Instance();

  // A handle, or kInvalidResourceHandle when every slot is in use.
  uint32_t Alloc() { return handles_.Allocate(); }
  // Ignores other tags, stale generations and an empty pool.
  void Free(uint32_t handle) { handles_.Free(handle); }
  // The slot's memory for a valid handle, else null.
  void* Slot(uint32_t handle);
  // Every slot free, generations 0.
  void Reset();
  uint32_t Used() const { return handles_.Used(); }

 private:
  ShaderParamBinderPool();
  ~ShaderParamBinderPool();

  ResourceHandlePool handles_;
  uint8_t* slots_ = nullptr;
};
