#pragma once
// The recording handle every recorder passes: a 64-byte aligned state block holding the current
// sort key, and the list being written. Writers append at the list's cursor and never write past
// the list: a command or run that does not fit is not recorded and the writer returns -2 (null
// from AllocInlineData and Reserve). One word always stays free, so End can close the last run.
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/DrawSortKey.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCommandList.h"
#include "platform/video/Device.h"

struct alignas(64) RenderWriterState {
  DrawSortKey key = 0;  // key of the next run opened
};

// 0, or 0x80000003 when memory runs out (*block is then null).
Result AllocWriterStateBlock(RenderWriterState** block);
// Frees *block and nulls the pointer.
void FreeAndClear(RenderWriterState** block);

// Byte sizes of the fixed-function records that commands 0x1F and 0x20 carry.
constexpr uint32_t kMaterialRecordBytes = 68;
constexpr uint32_t kLightRecordBytes = 104;

struct RenderCommandWriter {
  RenderWriterState* stateBlock = nullptr;
  RenderCommandList* list = nullptr;

  static void ResetState(RenderWriterState* block);
  DrawSortKey CurrentKey() const { return stateBlock != nullptr ? stateBlock->key : 0; }
  void SetCurrentKey(DrawSortKey key);

  // Resets the key, closes whatever precedes and opens the first run with key 0.
  Result Begin();
  // Closes the current run and opens one keyed with the current key.
  Result BeginRun();
  // Closes the current run and sorts the list.
  Result End();

  // Reserves an inline data block whose payload starts on `alignment` (a power of two) and
  // returns the payload, or null without a list, for a payload of 65536 words or more, or when
  // the block does not fit.
  void* AllocInlineData(uint32_t alignment, uint32_t bytes);
  // Reserves `words` words at the cursor for a command written in place; null when it does not fit.
  uint32_t* Reserve(uint32_t words);

  // Recorders that copy their data into an inline block first.
  Result Clear(uint32_t flags, uint32_t color);  // colour 0xAARRGGBB, Z 1.0, stencil 0
  Result DrawStripUP(uint32_t primitiveCount, const void* vertices, uint32_t stride,
                     uint32_t vertexCount);
  Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  Result SetPixelShaderConstantB(uint32_t reg, const int32_t* value);
  Result SetTransform(RenderCommandOp op, const float* matrix);  // op 0x1C, 0x1D or 0x1E
  Result SetMaterial(const void* material);                      // kMaterialRecordBytes
  Result SetLight(uint32_t index, const void* light);            // kLightRecordBytes

  // Recorders of one command each. Data pointers must point into an inline block of this list
  // (0x80000001 otherwise).
  Result SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                     float maxZ);
  Result SetRenderState(uint32_t state, uint32_t value);
  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
  Result SetBlendState(PackedBlendState state);
  Result DrawPrimitive(uint32_t type, uint32_t primitiveCount, uint32_t startVertex);
  Result DrawIndexedPrimitive(uint32_t type, uint32_t primitiveCount, int32_t baseVertexIndex,
                              uint32_t vertexCount, uint32_t startIndex);
  Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, uint32_t stride,
                         const void* vertices);
  Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t primitiveCount, uint32_t stride,
                                uint32_t vertexCount, const uint16_t* indices,
                                const void* vertices);
  Result SetStreamSource(uint32_t stream, uint32_t offset, uint32_t stride,
                         platform::ObjectId buffer);
  Result SetIndices(platform::ObjectId buffer);
  Result SetFVF(uint32_t fvf);
  Result SetVertexDeclaration(platform::ObjectId declaration);
  Result SetVertexShader(platform::ObjectId shader);
  Result SetPixelShader(platform::ObjectId shader);
  // argument: kConstantFloat4, kConstantInt4 or kConstantBool (bits 8-15 free for the caller).
  Result SetVertexShaderConstants(uint32_t argument, uint32_t start, uint32_t count,
                                  const void* data);
  Result SetPixelShaderConstants(uint32_t argument, uint32_t start, uint32_t count,
                                 const void* data);
  Result SetTexture(uint32_t stage, platform::ObjectId texture);
  Result SetRenderTarget(uint32_t index, platform::ObjectId surface);
  Result SetDepthStencilSurface(platform::ObjectId surface);
  Result SetClipPlane(uint32_t index, const float* plane);
  Result SetDepthBias(float bias, float slopeScaledBias);
  Result LightEnable(uint32_t index, int32_t enable);
  Result DrawEffect(uint32_t type, uint32_t primitiveCount, uint32_t startVertex,
                    platform::ObjectId effect, uint32_t technique);
  Result SetSlotA(uint32_t value);
  Result ClearSlotA();
  Result SetSlotB(uint32_t value);
  Result ClearSlotB();

 private:
  Result Record(const uint32_t* words, uint32_t count);
  Result RecordWithData(const uint32_t* head, uint32_t headWords, const void* data, uint32_t bytes);
  Result RecordCopy(uint32_t alignment, const uint32_t* head, uint32_t headWords, const void* data,
                    uint64_t bytes);
  bool HoldsInline(const void* data, uint32_t bytes) const;
};
