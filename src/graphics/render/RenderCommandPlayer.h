#pragma once
// Plays command lists to the device. One table row per operation holds the handler that performs
// the command and, for blend, FVF, declaration, shaders and textures, a filter that drops a
// command repeating what was last sent: the sorted runs set the same shader or texture over and
// over, and those repeats never reach the device.
#include <cstdint>

#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCommandList.h"
#include "platform/video/Device.h"

// What the player last sent, as far as its filters need it.
struct RenderPlayerCache {
  uint32_t blendWord = 0;
  PackedBlendState blendState = kBlendOff;
  uint32_t fvf = 0;
  platform::ObjectId declaration = 0;
  platform::ObjectId vertexShader = 0;
  platform::ObjectId pixelShader = 0;
  uint32_t textureWord = CommandWord(kOpTexture);
  platform::ObjectId texture = 0;
  uint32_t slotAValue = 0xFFFFFFFFu;
  uint32_t slotAFlag = 0;
  uint32_t slotBValue = 0xFFFFFFFFu;
  uint32_t slotBFlag = 0;
};

class RenderCommandPlayer {
 public:
  // The global player, made on first use with an empty cache and no device.
  static RenderCommandPlayer& Instance();

  void SetDevice(platform::Device* device) { device_ = device; }
  platform::Device* GetDevice() const { return device_; }

  void Init() { ResetCache(); }
  // Called after every device reset: the device's state is no longer what the cache says.
  void ResetCache() { cache_ = RenderPlayerCache{}; }
  const RenderPlayerCache& Cache() const { return cache_; }

  // Plays every run in sort-entry order, empties the list and resets the device state.
  void Play(RenderCommandList& list);
  // Plays one run, up to its end-of-run word.
  void PlayRun(const uint32_t* first);
  // Unbinds everything a frame may have bound (render target 0 stays) and resets the cache.
  // Returns -1.
  int32_t ResetDeviceState();

 private:
  using Step = uint32_t (RenderCommandPlayer::*)(const uint32_t* command);
  struct Operation {
    Step handler;
    Step filter;  // 0 lets the handler run, else the number of words to skip
  };
  static const Operation kOperations[kRenderCommandOpCount];

  uint32_t FilterBlend(const uint32_t* command);
  uint32_t FilterFvf(const uint32_t* command);
  uint32_t FilterDeclaration(const uint32_t* command);
  uint32_t FilterVertexShader(const uint32_t* command);
  uint32_t FilterPixelShader(const uint32_t* command);
  uint32_t FilterTexture(const uint32_t* command);

  uint32_t PlayNop(const uint32_t* command);
  uint32_t PlayInlineData(const uint32_t* command);
  uint32_t PlayClear(const uint32_t* command);
  uint32_t PlayViewport(const uint32_t* command);
  uint32_t PlayRenderState(const uint32_t* command);
  uint32_t PlayTextureStageState(const uint32_t* command);
  uint32_t PlaySamplerState(const uint32_t* command);
  uint32_t PlayBlend(const uint32_t* command);
  uint32_t PlayDrawPrimitive(const uint32_t* command);
  uint32_t PlayDrawIndexedPrimitive(const uint32_t* command);
  uint32_t PlayDrawPrimitiveUP(const uint32_t* command);
  uint32_t PlayDrawIndexedPrimitiveUP(const uint32_t* command);
  uint32_t PlayStreamSource(const uint32_t* command);
  uint32_t PlayIndices(const uint32_t* command);
  uint32_t PlayFvf(const uint32_t* command);
  uint32_t PlayDeclaration(const uint32_t* command);
  uint32_t PlayVertexShader(const uint32_t* command);
  uint32_t PlayPixelShader(const uint32_t* command);
  uint32_t PlayVertexShaderConstant(const uint32_t* command);
  uint32_t PlayPixelShaderConstant(const uint32_t* command);
  uint32_t PlayTexture(const uint32_t* command);
  uint32_t PlayRenderTarget(const uint32_t* command);
  uint32_t PlayDepthStencilSurface(const uint32_t* command);
  uint32_t PlayClipPlane(const uint32_t* command);
  uint32_t PlayDepthBias(const uint32_t* command);
  uint32_t PlayTransform(const uint32_t* command);
  uint32_t PlayMaterial(const uint32_t* command);
  uint32_t PlayLight(const uint32_t* command);
  uint32_t PlayLightEnable(const uint32_t* command);
  uint32_t PlayEffectDraw(const uint32_t* command);
  uint32_t PlaySetSlotA(const uint32_t* command);
  uint32_t PlayClearSlotA(const uint32_t* command);
  uint32_t PlaySetSlotB(const uint32_t* command);
  uint32_t PlayClearSlotB(const uint32_t* command);

  platform::Device* device_ = nullptr;
  RenderPlayerCache cache_;
};
