#pragma once
// The command word format. Word 0 of a command holds the operation in bits 16-31 and a 16-bit
// argument (stage, stream, index, flags or primitive type) in bits 0-15; operand words follow.
// Every command has a fixed length except the inline data block (header word plus n words).
//
// Device objects are 32-bit ids and go into one operand word. Memory operands (vertex, index and
// constant data, matrices, materials, lights) are the signed byte distance from the command's
// first word to the data, which lies in an inline data block of the same list buffer, so the
// words stay 32 bits wide and a list can be played from wherever it was merged.
#include <bit>
#include <cstdint>

enum RenderCommandOp : uint32_t {
  kOpNop = 0x00,
  kOpEndOfRun = 0x01,
  kOpInlineData = 0x02,
  kOpNop3 = 0x03,
  kOpNop4 = 0x04,
  kOpClear = 0x05,
  kOpViewport = 0x06,
  kOpRenderState = 0x07,
  kOpTextureStageState = 0x08,
  kOpSamplerState = 0x09,
  kOpBlend = 0x0A,
  kOpDrawPrimitive = 0x0B,
  kOpDrawIndexedPrimitive = 0x0C,
  kOpDrawPrimitiveUP = 0x0D,
  kOpDrawIndexedPrimitiveUP = 0x0E,
  kOpStreamSource = 0x0F,
  kOpIndices = 0x10,
  kOpFvf = 0x11,
  kOpVertexDeclaration = 0x12,
  kOpVertexShader = 0x13,
  kOpPixelShader = 0x14,
  kOpVertexShaderConstant = 0x15,
  kOpPixelShaderConstant = 0x16,
  kOpTexture = 0x17,
  kOpRenderTarget = 0x18,
  kOpDepthStencilSurface = 0x19,
  kOpClipPlane = 0x1A,
  kOpDepthBias = 0x1B,
  kOpWorldTransform = 0x1C,
  kOpViewTransform = 0x1D,
  kOpProjectionTransform = 0x1E,
  kOpMaterial = 0x1F,
  kOpLight = 0x20,
  kOpLightEnable = 0x21,
  kOpEffectDraw = 0x22,
  kOpSetSlotA = 0x23,
  kOpClearSlotA = 0x24,
  kOpSetSlotB = 0x25,
  kOpClearSlotB = 0x26,
};
constexpr uint32_t kRenderCommandOpCount = 0x27;

constexpr uint32_t CommandWord(RenderCommandOp op, uint32_t argument = 0) {
  return static_cast<uint32_t>(op) << 16 | (argument & 0xFFFF);
}
constexpr uint32_t CommandOp(uint32_t word) { return word >> 16; }
constexpr uint32_t CommandArgument(uint32_t word) { return word & 0xFFFF; }

constexpr uint32_t kEndOfRunWord = 0x00010000;
constexpr uint32_t kInlineDataWord = 0x00020000;
constexpr uint32_t kMaxInlineWords = 0xFFFF;  // n must fit the 16-bit argument

// Argument of the shader-constant commands (low byte; bits 8-15 are ignored on playback).
constexpr uint32_t kConstantFloat4 = 0;
constexpr uint32_t kConstantInt4 = 1;
constexpr uint32_t kConstantBool = 2;

// Command lengths in words.
constexpr uint32_t kClearWords = 7;
constexpr uint32_t kViewportWords = 5;
constexpr uint32_t kRenderStateWords = 3;
constexpr uint32_t kSamplerStateWords = 3;
constexpr uint32_t kBlendWords = 2;
constexpr uint32_t kDrawPrimitiveWords = 3;
constexpr uint32_t kDrawIndexedPrimitiveWords = 5;
constexpr uint32_t kDrawPrimitiveUPWords = 4;
constexpr uint32_t kDrawIndexedPrimitiveUPWords = 6;
constexpr uint32_t kStreamSourceWords = 4;
constexpr uint32_t kObjectCommandWords = 2;  // 0x10-0x14, 0x17-0x19: word and one operand
constexpr uint32_t kShaderConstantWords = 3;
constexpr uint32_t kClipPlaneWords = 5;
constexpr uint32_t kDepthBiasWords = 3;
constexpr uint32_t kTransformWords = 2;
constexpr uint32_t kMaterialWords = 2;
constexpr uint32_t kLightWords = 3;
constexpr uint32_t kLightEnableWords = 3;
constexpr uint32_t kEffectDrawWords = 5;

// Memory operand of a command that starts at `command`. Offset 0 would point at the command
// itself, which never holds data, so it stands for "no data".
inline uint32_t DataOperand(const uint32_t* command, const void* data) {
  if (data == nullptr) return 0;
  const intptr_t distance = reinterpret_cast<intptr_t>(data) - reinterpret_cast<intptr_t>(command);
  return static_cast<uint32_t>(static_cast<int32_t>(distance));
}
inline const void* OperandData(const uint32_t* command, uint32_t operand) {
  if (operand == 0) return nullptr;
  return reinterpret_cast<const uint8_t*>(command) + static_cast<int32_t>(operand);
}

constexpr uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
constexpr float BitsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
