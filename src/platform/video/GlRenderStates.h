#pragma once
// The Direct3D 9 render states of the OpenGL device: their values, and the GL state each maps to.
// Setting a state to a new value marks its GL group (blend, depth, stencil, cull, colour write,
// fill, depth bias, clip distances), and Flush sends the marked groups before a draw or clear. Alpha test and the clip planes themselves have no GL state in the
// core profile: the device hands them to GlFixedStages for the shaders.
#include <cstdint>

#include "platform/video/RenderStates.h"

namespace platform {

// Further render states and values of Direct3D 9 that the device interprets.
constexpr uint32_t kRsFillMode = 8;
constexpr uint32_t kRsScissorTestEnable = 174;
constexpr uint32_t kRsBlendFactor = 193;
constexpr uint32_t kColorWriteAll = 0xF;  // red 1, green 2, blue 4, alpha 8

class GlRenderStates {
 public:
  static constexpr uint32_t kCount = 256;

  GlRenderStates();
  // Back to the Direct3D defaults; zEnable is the default of render state 7 (on when the
  // device has an automatic depth-stencil surface).
  void Reset(bool zEnable);
  // Pushes every group to GL (after the context is made or reset).
  void ApplyAll();
  // Stores the value and marks its GL group when it changed; false when the state number is out
  // of range.
  bool Set(uint32_t state, uint32_t value);
  // Sends the groups marked since the last flush.
  void Flush();
  uint32_t Get(uint32_t state) const { return state < kCount ? values_[state] : 0; }
  // The render targets the bound pixel shader writes (bit i = oCi). GL writes undefined values
  // into a bound target whose output a shader leaves unwritten; Direct3D leaves such a target
  // as it was, which the scene's second target relies on (only glare and depth writers touch
  // it). The colour-write group masks the unwritten targets off; a change marks the group.
  void SetShaderOutputs(uint32_t targets);

  // Clear ignores the write masks: these open them and put them back.
  static void OpenWriteMasks();
  void RestoreWriteMasks() const;

 private:
  static constexpr uint32_t kGroupDepth = 1;
  static constexpr uint32_t kGroupBlend = 2;
  static constexpr uint32_t kGroupStencil = 4;
  static constexpr uint32_t kGroupCull = 8;
  static constexpr uint32_t kGroupColorWrite = 16;
  static constexpr uint32_t kGroupFill = 32;
  static constexpr uint32_t kGroupDepthBias = 64;
  static constexpr uint32_t kGroupClipPlanes = 128;

  // The group a state belongs to; 0 for states without GL state of their own.
  static uint32_t GroupOf(uint32_t state);
  void ApplyDepth() const;
  void ApplyBlend() const;
  void ApplyStencil() const;
  void ApplyCull() const;
  void ApplyColorWrite() const;
  void ApplyFill() const;
  void ApplyDepthBias() const;
  void ApplyClipPlanes() const;

  uint32_t values_[kCount];
  uint32_t dirtyGroups_ = 0;
  uint32_t shaderOutputs_ = 0xF;
};

}  // namespace platform
