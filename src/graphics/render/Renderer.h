#pragma once
// The singleton through which all drawing code reaches the current frame's recording:
// Renderer::Instance().Core().GetCurrentContext().
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/RenderCore.h"
#include "platform/video/Device.h"

class Renderer {
 public:
  // Built on first use; destroyed at program exit.
  static Renderer& Instance();

  // Called once at system start: both contexts' command buffers, the current writer on
  // context 0, and the shader parameters uploaded into it.
  Result CreateCommandBuffers() { return core_.CreateCommandBuffers(); }
  RenderCore& Core() { return core_; }
  RenderContext& CurrentContext() { return core_.GetCurrentContext(); }
  uint32_t ContextIndex() const { return core_.ContextIndex(); }

  // Set from the drawn size at every frame begin and after every device reset; the
  // render-target pool reads it.
  uint32_t backBufferWidth = 1280;
  uint32_t backBufferHeight = 720;
  uint32_t sceneMode = 0;      // written by the battle loader and the menus, read by nothing here
  uint32_t meshDrawCount = 0;  // model mesh draws of this frame
  uint32_t deviceResetCount = 0;
  uint32_t deviceLostCount = 0;
  // The device that resources are created on; set by the service layer once the device exists
  // (null before and in tests that record only).
  platform::Device* device = nullptr;

 private:
  Renderer() = default;
  RenderCore core_;
};
