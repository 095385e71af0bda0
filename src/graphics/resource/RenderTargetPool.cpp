/*
 * Owns the render targets by handle-pool slot and threads every live slot onto a doubly linked
 * list in creation order, which ReleaseAll and RecreateAll walk. Create links a slot before
 * building its target, and unlinks and frees it on failure. Destroy releases the device objects
 * before unlinking and freeing.
 */
#include "graphics/resource/RenderTargetPool.h"

#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"

RenderTargetPool& RenderTargetPool::Instance() {
  static RenderTargetPool pool;
  return pool;
}

RenderTargetPool::RenderTargetPool() { pool_.Init(kEntries, kTag); }

RenderTargetSizing RenderTargetPool::Sizing() const {
  const Renderer& renderer = Renderer::Instance();
  // The back buffer size is read from the renderer on each call, so after a reset the new size is
  // used.
  return RenderTargetSizing{renderer.backBufferWidth, renderer.backBufferHeight, scaleX_, scaleY_};
}

void RenderTargetPool::SetScale(uint32_t x, uint32_t y) {
  scaleX_ = x;
  scaleY_ = y;
}

void RenderTargetPool::Link(uint32_t slot) {
  Entry& entry = entries_[slot];
  // Appends at the tail; on an empty list (last_ is -1) the slot becomes the head too.
  entry.previous = last_;
  entry.next = -1;
  if (last_ >= 0) {
    entries_[last_].next = static_cast<int32_t>(slot);
  } else {
    first_ = static_cast<int32_t>(slot);
  }
  last_ = static_cast<int32_t>(slot);
  ++liveCount_;
}

void RenderTargetPool::Unlink(uint32_t slot) {
  Entry& entry = entries_[slot];
  // A previous or next of -1 marks an end, so removing the head or tail moves first_ or last_.
  if (entry.previous >= 0) {
    entries_[entry.previous].next = entry.next;
  } else {
    first_ = entry.next;
  }
  if (entry.next >= 0) {
    entries_[entry.next].previous = entry.previous;
  } else {
    last_ = entry.previous;
  }
  entry.previous = entry.next = -1;
  --liveCount_;
}

uint32_t RenderTargetPool::Create(const RenderTargetDesc& desc) {
  const uint32_t handle = pool_.Allocate();
  if (handle == kInvalidResourceHandle) return kInvalidResourceHandle;
  const uint32_t slot = ResourceHandlePool::SlotOf(handle);
  Link(slot);
  RenderTarget& target = entries_[slot].target;
  // Resets the fields left by the slot's previous occupant.
  target = RenderTarget{};
  if (target.Create(desc, Sizing()) != kOk) {
    target.ReleaseDeviceObjects();
    Unlink(slot);
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  return handle;
}

void RenderTargetPool::Destroy(uint32_t handle) {
  if (!pool_.IsValid(handle)) return;
  const uint32_t slot = ResourceHandlePool::SlotOf(handle);
  entries_[slot].target.ReleaseDeviceObjects();
  Unlink(slot);
  pool_.Free(handle);
}

RenderTarget* RenderTargetPool::Get(uint32_t handle) {
  if (!pool_.IsValid(handle)) return nullptr;
  return &entries_[ResourceHandlePool::SlotOf(handle)].target;
}

void RenderTargetPool::BindTexture(uint32_t stage, RenderCore& core, uint32_t handle) {
  // Handle 0 unbinds the stage instead of being looked up.
  if (handle == 0) {
    core.GetCurrentContext().Writer().SetTexture(stage, 0);
    return;
  }
  const RenderTarget* target = Get(handle);
  if (target != nullptr) target->BindAsTexture(stage, core);
}

void RenderTargetPool::ReleaseAll() {
  for (int32_t slot = first_; slot >= 0; slot = entries_[slot].next) {
    entries_[slot].target.ReleaseDeviceObjects();
  }
}

void RenderTargetPool::RecreateAll() {
  // One sizing snapshot serves every target of the walk.
  const RenderTargetSizing sizing = Sizing();
  for (int32_t slot = first_; slot >= 0; slot = entries_[slot].next) {
    entries_[slot].target.Recreate(sizing);
  }
}
