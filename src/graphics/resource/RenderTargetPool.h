#pragma once
// The 64 render targets of the system in one pool (tag 242). Every live target is on a list, so
// all can be released before a device reset and made again afterwards with the same size rules
// against the new back buffer. Handle 0 given to BindTexture unbinds the stage.
#include <cstdint>

#include "graphics/resource/RenderTarget.h"
#include "graphics/resource/ResourceHandlePool.h"

class RenderTargetPool {
 public:
  static constexpr uint32_t kEntries = 64;
  static constexpr uint8_t kTag = 242;
  static constexpr uint32_t kFullScale = 1024;

  static RenderTargetPool& Instance();

  RenderTargetPool();
  RenderTargetPool(const RenderTargetPool&) = delete;
  RenderTargetPool& operator=(const RenderTargetPool&) = delete;

  // A handle, or 0xFFFFFFFF when no slot is free or creation fails (nothing half made stays).
  uint32_t Create(const RenderTargetDesc& desc);
  void Destroy(uint32_t handle);
  // The target of a valid handle, else null.
  RenderTarget* Get(uint32_t handle);
  // Handle 0: set-texture with no texture; a valid handle: RenderTarget::BindAsTexture; an
  // invalid one records nothing.
  void BindTexture(uint32_t stage, RenderCore& core, uint32_t handle);

  void ReleaseAll();
  void RecreateAll();

  // The factors of the scaled size modes, in 1/1024 (1024 = full size).
  void SetScale(uint32_t x, uint32_t y);
  uint32_t ScaleX() const { return scaleX_; }
  uint32_t ScaleY() const { return scaleY_; }
  uint32_t LiveCount() const { return liveCount_; }
  // The sizing of the current back buffer (the Renderer's) and scale.
  RenderTargetSizing Sizing() const;

 private:
  struct Entry {
    int32_t previous = -1;  // live list, by slot
    int32_t next = -1;
    RenderTarget target;
  };
  void Link(uint32_t slot);
  void Unlink(uint32_t slot);

  ResourceHandlePool pool_;
  Entry entries_[kEntries];
  int32_t first_ = -1;
  int32_t last_ = -1;
  uint32_t liveCount_ = 0;
  uint32_t scaleX_ = kFullScale;
  uint32_t scaleY_ = kFullScale;
};
