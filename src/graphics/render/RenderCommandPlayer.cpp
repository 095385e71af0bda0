/*
 * Plays a sorted command list through the device, one run per sort entry. Each run is read word by
 * word, and the operation in the top half of word 0 indexes a table. A row's optional filter can
 * skip a command whose state matches what it last let through, by returning that command's length.
 * Otherwise the row's handler calls the device and returns the length, which moves the read
 * position forward. The filters and the slot commands share `cache_`, which persists across runs
 * and lists until `ResetDeviceState` clears it after each list, together with the device bindings.
 */
#include "graphics/render/RenderCommandPlayer.h"

#include <cstring>

#include "platform/video/RenderStates.h"

namespace {

using platform::ObjectId;

uint32_t PackClearColor(const uint32_t* channels) {
  // Channels are stored as floats 0-1; each is scaled to 0-255 and truncated.
  uint32_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const float scaled = BitsFloat(channels[i]) * 255.0f;
    // Writing the low side as `!(scaled > 0)` sends NaN and negatives to 0, and values at or above
    // 255 are clamped; e.g. 0.5 * 255 = 127.5 truncates to 127.
    bytes[i] = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<uint32_t>(scaled);
  }
  return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

// Indexed by the op minus `kOpWorldTransform`, so 0x1C, 0x1D and 0x1E pick world, view and
// projection; the order must follow the op numbering.
constexpr uint32_t kTransformStates[3] = {platform::kTransformWorld, platform::kTransformView,
                                          platform::kTransformProjection};

}  // namespace

using P = RenderCommandPlayer;

// One row per op value, so the row count must equal `kRenderCommandOpCount`. A filter returning a
// nonzero length means the command is skipped; returning 0 lets the handler run. Only blend, FVF,
// declaration, shaders and textures are filtered.
const RenderCommandPlayer::Operation RenderCommandPlayer::kOperations[kRenderCommandOpCount] = {
    {&P::PlayNop, nullptr},                          // 0x00
    {&P::PlayNop, nullptr},                          // 0x01 end of run, stopped before dispatch
    {&P::PlayInlineData, nullptr},                   // 0x02
    {&P::PlayNop, nullptr},                          // 0x03
    {&P::PlayNop, nullptr},                          // 0x04
    {&P::PlayClear, nullptr},                        // 0x05
    {&P::PlayViewport, nullptr},                     // 0x06
    {&P::PlayRenderState, nullptr},                  // 0x07
    {&P::PlayTextureStageState, nullptr},            // 0x08
    {&P::PlaySamplerState, nullptr},                 // 0x09
    {&P::PlayBlend, &P::FilterBlend},                // 0x0A
    {&P::PlayDrawPrimitive, nullptr},                // 0x0B
    {&P::PlayDrawIndexedPrimitive, nullptr},         // 0x0C
    {&P::PlayDrawPrimitiveUP, nullptr},              // 0x0D
    {&P::PlayDrawIndexedPrimitiveUP, nullptr},       // 0x0E
    {&P::PlayStreamSource, nullptr},                 // 0x0F
    {&P::PlayIndices, nullptr},                      // 0x10
    {&P::PlayFvf, &P::FilterFvf},                    // 0x11
    {&P::PlayDeclaration, &P::FilterDeclaration},    // 0x12
    {&P::PlayVertexShader, &P::FilterVertexShader},  // 0x13
    {&P::PlayPixelShader, &P::FilterPixelShader},    // 0x14
    {&P::PlayVertexShaderConstant, nullptr},         // 0x15
    {&P::PlayPixelShaderConstant, nullptr},          // 0x16
    {&P::PlayTexture, &P::FilterTexture},            // 0x17
    {&P::PlayRenderTarget, nullptr},                 // 0x18
    {&P::PlayDepthStencilSurface, nullptr},          // 0x19
    {&P::PlayClipPlane, nullptr},                    // 0x1A
    {&P::PlayDepthBias, nullptr},                    // 0x1B
    {&P::PlayTransform, nullptr},                    // 0x1C world
    {&P::PlayTransform, nullptr},                    // 0x1D view
    {&P::PlayTransform, nullptr},                    // 0x1E projection
    {&P::PlayMaterial, nullptr},                     // 0x1F
    {&P::PlayLight, nullptr},                        // 0x20
    {&P::PlayLightEnable, nullptr},                  // 0x21
    {&P::PlayEffectDraw, nullptr},                   // 0x22
    {&P::PlaySetSlotA, nullptr},                     // 0x23
    {&P::PlayClearSlotA, nullptr},                   // 0x24
    {&P::PlaySetSlotB, nullptr},                     // 0x25
    {&P::PlayClearSlotB, nullptr},                   // 0x26
};

RenderCommandPlayer& RenderCommandPlayer::Instance() {
  // A function-local static, so every caller shares one player and its cache.
  static RenderCommandPlayer player;
  return player;
}

// Runs play in the order the list's entries are sorted in. With no device nothing plays, but the
// list is still rewound and the cache reset, so the next list starts from a known state either
// way.
void RenderCommandPlayer::Play(RenderCommandList& list) {
  if (device_ != nullptr) {
    const RenderSortEntry* entries = list.Entries();
    const uint32_t count = list.EntryCount();
    for (uint32_t i = 0; i < count; ++i) PlayRun(entries[i].run);
  }
  list.Rewind();
  ResetDeviceState();
}

void RenderCommandPlayer::PlayRun(const uint32_t* command) {
  if (device_ == nullptr) return;
  // The end-of-run word itself is never dispatched, so table row 0x01 is not reached for it.
  while (*command != kEndOfRunWord) {
    const uint32_t op = CommandOp(*command);
    // Only the writers' operations exist; anything else cannot be measured, so the run ends.
    if (op >= kRenderCommandOpCount) return;
    const Operation& row = kOperations[op];
    // For example, a blend command equal to the cached one returns `kBlendWords` (2) from its
    // filter, and `PlayBlend` is not called.
    uint32_t words = row.filter != nullptr ? (this->*row.filter)(command) : 0;
    if (words == 0) words = (this->*row.handler)(command);
    command += words;
  }
}

int32_t RenderCommandPlayer::ResetDeviceState() {
  if (device_ != nullptr) {
    platform::DeviceCaps caps{};
    device_->GetDeviceCaps(&caps);
    // Starts at 1, so render target 0 keeps its binding; textures and streams are unbound on every
    // slot the caps report.
    for (uint32_t i = 1; i < caps.numSimultaneousRTs; ++i) device_->SetRenderTarget(i, 0);
    for (uint32_t i = 0; i < caps.maxSimultaneousTextures; ++i) device_->SetTexture(i, 0);
    for (uint32_t i = 0; i < caps.maxStreams; ++i) device_->SetStreamSource(i, 0, 0, 0);
    device_->SetDepthStencilSurface(0);
    device_->SetIndices(0);
    device_->SetPixelShader(0);
    device_->SetVertexShader(0);
    device_->SetVertexDeclaration(0);
  }
  // Runs whether or not a device exists, so no cached value can hide a binding the reset above
  // dropped.
  ResetCache();
  return -1;
}

// Filters.

uint32_t RenderCommandPlayer::FilterBlend(const uint32_t* command) {
  // Both words are compared, so the same state recorded with a different argument in word 0 still
  // reaches the device.
  if (command[0] == cache_.blendWord && command[1] == cache_.blendState) return kBlendWords;
  cache_.blendWord = command[0];
  cache_.blendState = command[1];
  return 0;
}

// Setting an FVF replaces the declaration on the device and the other way round, so letting one
// through forgets the other: a later command of the other kind is never skipped.
uint32_t RenderCommandPlayer::FilterFvf(const uint32_t* command) {
  if (command[1] == cache_.fvf) return kObjectCommandWords;
  cache_.fvf = command[1];
  cache_.declaration = 0;
  return 0;
}

uint32_t RenderCommandPlayer::FilterDeclaration(const uint32_t* command) {
  if (command[1] == cache_.declaration) return kObjectCommandWords;
  cache_.declaration = command[1];
  cache_.fvf = 0;
  return 0;
}

uint32_t RenderCommandPlayer::FilterVertexShader(const uint32_t* command) {
  if (command[1] == cache_.vertexShader) return kObjectCommandWords;
  cache_.vertexShader = command[1];
  return 0;
}

uint32_t RenderCommandPlayer::FilterPixelShader(const uint32_t* command) {
  if (command[1] == cache_.pixelShader) return kObjectCommandWords;
  cache_.pixelShader = command[1];
  return 0;
}

// Only one set-texture is remembered, so only back-to-back repeats on one stage are dropped.
uint32_t RenderCommandPlayer::FilterTexture(const uint32_t* command) {
  if (command[0] == cache_.textureWord && command[1] == cache_.texture) {
    return kObjectCommandWords;
  }
  cache_.textureWord = command[0];
  cache_.texture = command[1];
  return 0;
}

// Handlers. Each returns its command's length; device results are not looked at.

uint32_t RenderCommandPlayer::PlayNop(const uint32_t*) { return 1; }

uint32_t RenderCommandPlayer::PlayInlineData(const uint32_t* command) {
  // The header plus its n data words, e.g. argument 12 gives 13 words, so the inline data is
  // stepped over and never played.
  return CommandArgument(command[0]) + 1;
}

uint32_t RenderCommandPlayer::PlayClear(const uint32_t* command) {
  // The argument is the clear-flags mask; words 1-4 are the color channels, word 5 the depth as
  // float bits and word 6 the stencil value.
  device_->Clear(0, nullptr, CommandArgument(command[0]), PackClearColor(command + 1),
                 BitsFloat(command[5]), command[6]);
  return kClearWords;
}

uint32_t RenderCommandPlayer::PlayViewport(const uint32_t* command) {
  // Word 1 packs x in its high 16 bits and y in its low 16 bits; word 2 does the same for width
  // and height. Words 3 and 4 are the depth range as float bits.
  const platform::Viewport viewport{command[1] >> 16,      command[1] & 0xFFFF,
                                    command[2] >> 16,      command[2] & 0xFFFF,
                                    BitsFloat(command[3]), BitsFloat(command[4])};
  device_->SetViewport(viewport);
  return kViewportWords;
}

uint32_t RenderCommandPlayer::PlayRenderState(const uint32_t* command) {
  device_->SetRenderState(command[1], command[2]);
  return kRenderStateWords;
}

uint32_t RenderCommandPlayer::PlayTextureStageState(const uint32_t* command) {
  device_->SetTextureStageState(CommandArgument(command[0]), command[1], command[2]);
  return 3;
}

uint32_t RenderCommandPlayer::PlaySamplerState(const uint32_t* command) {
  device_->SetSamplerState(CommandArgument(command[0]), command[1], command[2]);
  return kSamplerStateWords;
}

uint32_t RenderCommandPlayer::PlayBlend(const uint32_t* command) {
  using namespace platform;
  const PackedBlendState state = command[1];
  // Blending off only clears the enable state; the factor and operation states keep their old
  // values.
  if (state == kBlendOff) {
    device_->SetRenderState(kRsAlphaBlendEnable, 0);
    return kBlendWords;
  }
  device_->SetRenderState(kRsAlphaBlendEnable, 1);
  device_->SetRenderState(kRsBlendOp, BlendOperation(state));
  device_->SetRenderState(kRsSrcBlend, BlendSource(state));
  device_->SetRenderState(kRsDestBlend, BlendDestination(state));
  device_->SetRenderState(kRsBlendOpAlpha, BlendOperationAlpha(state));
  device_->SetRenderState(kRsSrcBlendAlpha, BlendSourceAlpha(state));
  device_->SetRenderState(kRsDestBlendAlpha, BlendDestinationAlpha(state));
  return kBlendWords;
}

uint32_t RenderCommandPlayer::PlayDrawPrimitive(const uint32_t* command) {
  // Only the low byte of word 0 is taken as the primitive type here, while the other draws pass
  // the full 16-bit argument. Word 2 is passed before word 1.
  device_->DrawPrimitive(command[0] & 0xFF, command[2], command[1]);
  return kDrawPrimitiveWords;
}

uint32_t RenderCommandPlayer::PlayDrawIndexedPrimitive(const uint32_t* command) {
  // Word 2 is passed as a signed base vertex and the minimum index is fixed at 0.
  device_->DrawIndexedPrimitive(CommandArgument(command[0]), static_cast<int32_t>(command[2]), 0,
                                command[3], command[4], command[1]);
  return kDrawIndexedPrimitiveWords;
}

uint32_t RenderCommandPlayer::PlayDrawPrimitiveUP(const uint32_t* command) {
  device_->DrawPrimitiveUP(CommandArgument(command[0]), command[1],
                           OperandData(command, command[3]), command[2]);
  return kDrawPrimitiveUPWords;
}

uint32_t RenderCommandPlayer::PlayDrawIndexedPrimitiveUP(const uint32_t* command) {
  device_->DrawIndexedPrimitiveUP(CommandArgument(command[0]), 0, command[3], command[1],
                                  static_cast<const uint16_t*>(OperandData(command, command[4])),
                                  OperandData(command, command[5]), command[2]);
  return kDrawIndexedPrimitiveUPWords;
}

uint32_t RenderCommandPlayer::PlayStreamSource(const uint32_t* command) {
  device_->SetStreamSource(CommandArgument(command[0]), command[3], command[1], command[2]);
  return kStreamSourceWords;
}

uint32_t RenderCommandPlayer::PlayIndices(const uint32_t* command) {
  device_->SetIndices(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayFvf(const uint32_t* command) {
  device_->SetFVF(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayDeclaration(const uint32_t* command) {
  device_->SetVertexDeclaration(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayVertexShader(const uint32_t* command) {
  device_->SetVertexShader(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayPixelShader(const uint32_t* command) {
  device_->SetPixelShader(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayVertexShaderConstant(const uint32_t* command) {
  // Word 1 packs the start register in its high 16 bits and the count in its low 16 bits, e.g.
  // 0x00040004 means four registers from 4.
  const uint32_t start = command[1] >> 16;
  const uint32_t count = command[1] & 0xFFFF;
  const void* data = OperandData(command, command[2]);
  // Only the low byte selects the constant type; any value other than the three types makes no
  // device call, but the command still advances by its full length.
  switch (command[0] & 0xFF) {
    case kConstantFloat4:
      device_->SetVertexShaderConstantF(start, static_cast<const float*>(data), count);
      break;
    case kConstantInt4:
      device_->SetVertexShaderConstantI(start, static_cast<const int32_t*>(data), count);
      break;
    case kConstantBool:
      device_->SetVertexShaderConstantB(start, static_cast<const int32_t*>(data), count);
      break;
  }
  return kShaderConstantWords;
}

uint32_t RenderCommandPlayer::PlayPixelShaderConstant(const uint32_t* command) {
  const uint32_t start = command[1] >> 16;
  const uint32_t count = command[1] & 0xFFFF;
  const void* data = OperandData(command, command[2]);
  switch (command[0] & 0xFF) {
    case kConstantFloat4:
      device_->SetPixelShaderConstantF(start, static_cast<const float*>(data), count);
      break;
    case kConstantInt4:
      device_->SetPixelShaderConstantI(start, static_cast<const int32_t*>(data), count);
      break;
    case kConstantBool:
      device_->SetPixelShaderConstantB(start, static_cast<const int32_t*>(data), count);
      break;
  }
  return kShaderConstantWords;
}

uint32_t RenderCommandPlayer::PlayTexture(const uint32_t* command) {
  device_->SetTexture(CommandArgument(command[0]), command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayRenderTarget(const uint32_t* command) {
  device_->SetRenderTarget(CommandArgument(command[0]), command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayDepthStencilSurface(const uint32_t* command) {
  device_->SetDepthStencilSurface(command[1]);
  return kObjectCommandWords;
}

uint32_t RenderCommandPlayer::PlayClipPlane(const uint32_t* command) {
  const float plane[4] = {BitsFloat(command[1]), BitsFloat(command[2]), BitsFloat(command[3]),
                          BitsFloat(command[4])};
  device_->SetClipPlane(CommandArgument(command[0]), plane);
  return kClipPlaneWords;
}

uint32_t RenderCommandPlayer::PlayDepthBias(const uint32_t* command) {
  device_->SetRenderState(platform::kRsDepthBias, command[1]);
  device_->SetRenderState(platform::kRsSlopeScaleDepthBias, command[2]);
  return kDepthBiasWords;
}

// The recorded matrices are row-vector matrices; the device takes them transposed.
uint32_t RenderCommandPlayer::PlayTransform(const uint32_t* command) {
  float matrix[16];
  // The matrix is copied out of the inline block, then element (row, column) moves to
  // column*4+row; e.g. a translation stored in row 3 ends up in column 3.
  std::memcpy(matrix, OperandData(command, command[1]), sizeof matrix);
  float transposed[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      transposed[column * 4 + row] = matrix[row * 4 + column];
  }
  device_->SetTransform(kTransformStates[CommandOp(command[0]) - kOpWorldTransform], transposed);
  return kTransformWords;
}

uint32_t RenderCommandPlayer::PlayMaterial(const uint32_t* command) {
  device_->SetMaterial(OperandData(command, command[1]));
  return kMaterialWords;
}

uint32_t RenderCommandPlayer::PlayLight(const uint32_t* command) {
  device_->SetLight(command[1], OperandData(command, command[2]));
  return kLightWords;
}

uint32_t RenderCommandPlayer::PlayLightEnable(const uint32_t* command) {
  device_->LightEnable(command[1], static_cast<int32_t>(command[2]));
  return kLightEnableWords;
}

// Nothing in this system creates effects; an id the device cannot resolve draws nothing.
uint32_t RenderCommandPlayer::PlayEffectDraw(const uint32_t* command) {
  // Word 3 is the effect id and word 4 the technique; each pass draws the same primitive range
  // from words 2 and 1.
  platform::Effect* effect = device_->LookupEffect(command[3]);
  if (effect == nullptr) return kEffectDrawWords;
  const uint32_t type = CommandArgument(command[0]);
  effect->SetTechnique(command[4]);
  uint32_t passes = 0;
  // The pass count comes from `Begin`, so a technique with zero passes draws nothing but is still
  // ended.
  effect->Begin(&passes, 0);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    device_->DrawPrimitive(type, command[2], command[1]);
    effect->EndPass();
  }
  effect->End();
  return kEffectDrawWords;
}

uint32_t RenderCommandPlayer::PlaySetSlotA(const uint32_t* command) {
  // The flag becomes 1 only when the same value is set twice in a row; it goes back to 0 only
  // through the clear command.
  if (command[1] == cache_.slotAValue) cache_.slotAFlag = 1;
  cache_.slotAValue = command[1];
  return 2;
}

uint32_t RenderCommandPlayer::PlayClearSlotA(const uint32_t*) {
  cache_.slotAFlag = 0;
  return 1;
}

uint32_t RenderCommandPlayer::PlaySetSlotB(const uint32_t* command) {
  // Works like slot A, with its own value and flag.
  if (command[1] == cache_.slotBValue) cache_.slotBFlag = 1;
  cache_.slotBValue = command[1];
  return 2;
}

uint32_t RenderCommandPlayer::PlayClearSlotB(const uint32_t*) {
  cache_.slotBFlag = 0;
  return 1;
}
