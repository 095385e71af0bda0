#pragma once
// One pass of the post-effect chain: what it binds before its work (the output block) and after
// it (the restore block), the states it sets and restores, and where its task and its commands
// sort.
#include <cstdint>

#include "core/Task.h"
#include "graphics/render/PackedBlendState.h"

class RenderCore;

// Block flags.
constexpr uint32_t kBlockBindTargets = 0x1;
constexpr uint32_t kBlockClear = 0x2;
constexpr uint32_t kBlockBindSources = 0x4;
constexpr uint32_t kBlockClearViewport = 0x8;
constexpr uint32_t kBlockClearFullScreen = 0x10;

// State flags.
constexpr uint32_t kPassStateDepth = 0x1;
constexpr uint32_t kPassStateStencil = 0x2;
constexpr uint32_t kPassStateBlend = 0x4;
constexpr uint32_t kPassStateCull = 0x8;
constexpr uint32_t kPassStateWriteMasks = 0x10;
constexpr uint32_t kPassStateCameraCulling = 0x20;
constexpr uint32_t kPassStateGlare = 0x80;
constexpr uint32_t kPassStateGlare2 = 0x100;

constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

struct PassSource {
  uint32_t handle;
  uint32_t alternative;
  uint32_t stage;
};

struct PassBlock {
  uint32_t flags;
  uint32_t backBuffer;
  uint32_t scaledViewport;
  uint32_t scaledViewportSecond;
  uint32_t color0, color1, depth;
  uint32_t altColor0, altColor1, altDepth;
  uint32_t sourcesScaled, sourcesScaledSecond;
  uint32_t sourceCount;
  PassSource sources[4];
  uint32_t useBackgroundColor;
  uint32_t clearColor;  // ARGB
  uint32_t clearFlags;  // target 1, Z 2, stencil 4
  float viewport[6];

  void Reset();
  void AddSource(uint32_t handle, uint32_t stage);
  // Binds the block: targets, viewport, clear, sources (see PostEffectRenderer).
  void Begin(RenderCore& core) const;
};

struct PassParameters {
  int32_t sizeMode;  // as render targets; 0: width, height below
  uint32_t width, height;
  uint32_t textureWidth, textureHeight;
  float stepX, stepY, sigma;
};

struct PostEffectPass {
  PassBlock output;
  PassBlock restore;
  uint32_t stateFlags;
  uint32_t zEnable, zWrite;
  uint32_t stencilEnable, stencilRef, stencilFunc, stencilMask, stencilWriteMask;
  uint32_t stencilFail, stencilZFail, stencilPass;
  PackedBlendState blend;
  uint32_t cullMode;
  uint32_t writeMask0, writeMask1;
  int32_t index;
  TaskCallback callback;
  const char* name;
  uint32_t taskKey;
  int32_t layer;
  uint32_t subpass;
  PassParameters params;

  void Reset();
};
