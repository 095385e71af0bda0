/*
 * Records render-state changes as command words through the writer of a command buffer this
 * context owns, and copies each recorded value into the public state cache so the Apply forms can
 * record it again. AllocCommandBuffer must run before anything is recorded; the constructor and
 * ResetDefaults touch only the cache. The sort key is kept twice: as four fields in sortKey and
 * packed in the writer. The field setters patch its bits in place, SetSortKey, RestoreSortKey and
 * PopSortKey replace it whole, and only CommitSortKey or ResetSortKey opens a run.
 */
#include "graphics/render/RenderContext.h"

#include <cstring>
#include <new>

#include "graphics/render/Renderer.h"
#include "platform/video/RenderStates.h"

namespace {

using namespace platform;

constexpr uint32_t kColorWriteStates[4] = {kRsColorWriteEnable, kRsColorWriteEnable1,
                                           kRsColorWriteEnable2, kRsColorWriteEnable3};
// Field masks in key position: 5 bits of layer, 3 of level and 4 of pass. SetKeyBits drops shifted
// bits outside them, so layer 33 reaches the key as 1 while sortKey.layer keeps 33.
constexpr uint32_t kLayerBits = 31u << kSortLayerShift;
constexpr uint32_t kLevelBits = 7u << kSortLevelShift;
constexpr uint32_t kPassBits = 15u << kSortPassShift;
constexpr uint32_t kStackLimit = kSortKeyStackSlots - 1;

// Truncation toward zero that yields 0 for a value without an integer (NaN or out of range),
// so a degenerate depth range cannot reach undefined behaviour.
int32_t TruncateToInt(float value) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

// Starts with an all-zero cache except blending off, role i mapped to layer i, both key copies
// zeroed and no command buffer until AllocCommandBuffer.
RenderContext::RenderContext() : keyStackDepth_(0), buffer_(nullptr) {
  std::memset(&state, 0, sizeof state);
  for (PackedBlendState& blend : state.blend) blend = kBlendOff;
  for (uint32_t i = 0; i < kRenderLayerRoleCount; ++i) roleLayers[i] = i;
  sortKey = SortKeyFields{};
  savedSortKey = sortKey;
  std::memset(keyStack_, 0, sizeof keyStack_);
}

RenderContext::~RenderContext() { ReleaseCommandBuffer(); }

void RenderContext::ResetDefaults(uint32_t width, uint32_t height) {
  state.zEnable = 1;
  state.zWriteEnable = 1;
  state.zFunc = kCmpLessEqual;
  state.stencilEnable = 0;
  state.stencilFunc = kCmpAlways;
  state.stencilRef = 0;
  state.stencilMask = 0xFFFFFFFFu;
  state.stencilWriteMask = 0xFFFFFFFFu;
  state.stencilFail = kStencilOpKeep;
  state.stencilZFail = kStencilOpKeep;
  state.stencilPass = kStencilOpKeep;
  for (PackedBlendState& blend : state.blend) blend = kBlendOff;
  state.alphaTestEnable = 0;
  state.alphaFunc = kCmpAlways;
  state.alphaRef = 0;
  for (uint32_t& mask : state.colorWriteMask) mask = 15;
  state.cullMode = kCullCcw;
  for (uint32_t& word : state.reserved) word = 0;
  state.viewport = ContextViewport{0, 0, width, height, 0.0f, 1.0f};
  for (SamplerStageState& stage : state.samplers) {
    stage = SamplerStageState{kTexFilterPoint, kTexFilterPoint, kTexFilterNone,  1,
                              kTexAddressWrap, kTexAddressWrap, kTexAddressWrap, 0};
  }
}

// Any previous buffer and state block are released first, so a second call replaces them. On
// failed allocation the context stays released and the writer keeps a null list. Otherwise the
// state block's result is returned, with the writer pointed at the list even when that block
// failed.
Result RenderContext::AllocCommandBuffer() {
  ReleaseCommandBuffer();
  const uint32_t bytes = RenderCommandList::BufferBytes(kContextCommandWords, kContextSortEntries);
  buffer_ = new (std::nothrow) uint8_t[bytes];
  if (buffer_ == nullptr) return ::kErrOutOfMemory;
  list_.Init(buffer_, kContextCommandWords, kContextSortEntries);
  const Result result = AllocWriterStateBlock(&writer_.stateBlock);
  writer_.list = &list_;
  return result;
}

// Also run by the destructor; afterwards HasCommandBuffer is false and the list is
// default-constructed.
void RenderContext::ReleaseCommandBuffer() {
  FreeAndClear(&writer_.stateBlock);
  writer_.list = nullptr;
  delete[] buffer_;
  buffer_ = nullptr;
  list_ = RenderCommandList{};
}

// State setters.

void RenderContext::RecordRenderState(uint32_t renderState, uint32_t value) {
  writer_.SetRenderState(renderState, value);
}

void RenderContext::RecordSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  writer_.SetSamplerState(stage, type, value);
}

void RenderContext::SetDepthState(uint32_t zEnable, uint32_t zWriteEnable) {
  state.zEnable = zEnable;
  state.zWriteEnable = zWriteEnable;
  ApplyDepthState();
}

void RenderContext::ApplyDepthState() {
  RecordRenderState(kRsZEnable, state.zEnable);
  RecordRenderState(kRsZWriteEnable, state.zWriteEnable);
}

void RenderContext::SetStencilFunc(uint32_t function, uint32_t reference, uint32_t mask,
                                   uint32_t writeMask) {
  state.stencilFunc = function;
  state.stencilRef = reference;
  state.stencilMask = mask;
  state.stencilWriteMask = writeMask;
  ApplyStencilFunc();
}

void RenderContext::ApplyStencilFunc() {
  RecordRenderState(kRsStencilRef, state.stencilRef);
  RecordRenderState(kRsStencilFunc, state.stencilFunc);
  RecordRenderState(kRsStencilMask, state.stencilMask);
  RecordRenderState(kRsStencilWriteMask, state.stencilWriteMask);
}

void RenderContext::SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass) {
  state.stencilFail = fail;
  state.stencilZFail = zFail;
  state.stencilPass = pass;
  ApplyStencilOps();
}

void RenderContext::ApplyStencilOps() {
  RecordRenderState(kRsStencilFail, state.stencilFail);
  RecordRenderState(kRsStencilZFail, state.stencilZFail);
  RecordRenderState(kRsStencilPass, state.stencilPass);
}

// Only blend[0] tracks the current blend; this setter never touches the other three entries.
void RenderContext::SetBlendState(PackedBlendState blend) {
  state.blend[0] = blend;
  writer_.SetBlendState(blend);
}

// Records the comparison and reference only; alphaTestEnable is cached but not recorded here.
void RenderContext::ApplyAlphaTest() {
  RecordRenderState(kRsAlphaFunc, state.alphaFunc);
  RecordRenderState(kRsAlphaRef, state.alphaRef);
}

// Only targets 0-3 exist; another index would lie outside the cache and is ignored.
void RenderContext::SetColorWriteMask(uint32_t mask, uint32_t target) {
  if (target >= 4) return;
  state.colorWriteMask[target] = mask;
  RecordRenderState(kColorWriteStates[target], mask);
}

void RenderContext::SetCullMode(uint32_t mode) {
  state.cullMode = mode;
  RecordRenderState(kRsCullMode, mode);
}

void RenderContext::SetViewport(const ContextViewport& viewport) {
  state.viewport = viewport;
  writer_.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height, viewport.minZ,
                      viewport.maxZ);
}

// Stages beyond the sixteen cached ones are ignored.
void RenderContext::SetSamplerFilter(uint32_t stage, uint32_t minFilter, uint32_t magFilter,
                                     uint32_t mipFilter, uint32_t maxAnisotropy) {
  if (stage >= kContextSamplerStages) return;
  SamplerStageState& cached = state.samplers[stage];
  cached.minFilter = minFilter;
  cached.magFilter = magFilter;
  cached.mipFilter = mipFilter;
  RecordSamplerState(stage, kSampMinFilter, minFilter);
  RecordSamplerState(stage, kSampMagFilter, magFilter);
  RecordSamplerState(stage, kSampMipFilter, mipFilter);
  // maxAnisotropy is cached and recorded only with an anisotropic min filter; otherwise the stage
  // keeps its earlier cached value.
  if (minFilter == kTexFilterAnisotropic) {
    cached.maxAnisotropy = maxAnisotropy;
    RecordSamplerState(stage, kSampMaxAnisotropy, maxAnisotropy);
  }
}

void RenderContext::SetSamplerAddress(uint32_t stage, uint32_t addressU, uint32_t addressV) {
  if (stage >= kContextSamplerStages) return;
  state.samplers[stage].addressU = addressU;
  state.samplers[stage].addressV = addressV;
  RecordSamplerState(stage, kSampAddressU, addressU);
  RecordSamplerState(stage, kSampAddressV, addressV);
}

// Stage 5 lies within the sixteen cached stages, so no bound check is needed.
void RenderContext::ClampStage5Addressing() {
  SamplerStageState& stage5 = state.samplers[5];
  stage5.addressU = kTexAddressClamp;
  stage5.addressV = kTexAddressClamp;
  stage5.addressW = kTexAddressClamp;
  RecordSamplerState(5, kSampAddressU, kTexAddressClamp);
  RecordSamplerState(5, kSampAddressV, kTexAddressClamp);
  RecordSamplerState(5, kSampAddressW, kTexAddressClamp);
}

// Sort key.

void RenderContext::SetKeyBits(uint32_t mask, uint32_t bits) {
  // Clears the masked bits of the writer's key and ORs in the new ones, dropping argument bits
  // outside the mask: mask 0xF0, key 0x1234 and bits 0x50 give 0x1254. No run is opened.
  writer_.SetCurrentKey((writer_.CurrentKey() & ~mask) | (bits & mask));
}

void RenderContext::RepackKey() {
  writer_.SetCurrentKey(PackDrawSortKey(sortKey.level, sortKey.layer, sortKey.pass, sortKey.depth));
}

void RenderContext::UnpackKey(DrawSortKey key) {
  sortKey =
      SortKeyFields{SortKeyLevel(key), SortKeyLayer(key), SortKeyPass(key), SortKeyDepth(key)};
}

void RenderContext::SetSortLayer(uint32_t layer) {
  sortKey.layer = layer;
  SetKeyBits(kLayerBits, layer << kSortLayerShift);
}

void RenderContext::SetSortLevel(uint32_t level) {
  sortKey.level = level;
  SetKeyBits(kLevelBits, level << kSortLevelShift);
}

void RenderContext::SetSortPass(uint32_t pass) {
  sortKey.pass = pass;
  SetKeyBits(kPassBits, pass << kSortPassShift);
}

// Clamps the distance to [nearZ, farZ] (a NaN distance fails the first test and becomes nearZ),
// scales it to 1..1048574 and subtracts that from 0xFFFFE. Halfway: 0.5 * 1048573 + 1 = 524287.5,
// truncated to 524287, gives depth 524287. When farZ equals nearZ the quotient is NaN,
// TruncateToInt returns 0, and the depth is 0xFFFFE under kSortDepthMask.
void RenderContext::SetSortDepth(float distance, float nearZ, float farZ) {
  float d = distance;
  if (!(d >= nearZ)) {
    d = nearZ;
  } else if (d > farZ) {
    d = farZ;
  }
  const int32_t scaled = TruncateToInt((d - nearZ) / (farZ - nearZ) * 1048573.0f + 1.0f);
  const uint32_t depth = static_cast<uint32_t>(0xFFFFE - scaled) & kSortDepthMask;
  sortKey.depth = depth;
  SetKeyBits(kSortDepthMask, depth);
}

void RenderContext::SetSortKey(uint32_t level, uint32_t layer, uint32_t pass, uint32_t depth) {
  sortKey = SortKeyFields{level, layer, pass, depth};
  RepackKey();
}

// Stacks the key packed from the fields, not the writer's key; once 31 keys are stacked, further
// pushes are dropped without any signal.
void RenderContext::PushSortKey() {
  if (keyStackDepth_ >= kStackLimit) return;
  keyStack_[keyStackDepth_++] =
      PackDrawSortKey(sortKey.level, sortKey.layer, sortKey.pass, sortKey.depth);
}

// On an empty stack the depth stays 0 and slot 0 is read again, which holds zero until the first
// push. Both the writer's key and the fields take the popped value.
void RenderContext::PopSortKey() {
  if (keyStackDepth_ > 0) --keyStackDepth_;
  const DrawSortKey key = keyStack_[keyStackDepth_];
  writer_.SetCurrentKey(key);
  UnpackKey(key);
}

void RenderContext::CommitSortKey() { writer_.BeginRun(); }

// Zero fields and a zero key, then a run is opened so the draws that follow record under key 0.
void RenderContext::ResetSortKey() {
  sortKey = SortKeyFields{};
  writer_.SetCurrentKey(0);
  writer_.BeginRun();
}

// A single save slot: a second save overwrites the first, and RestoreSortKey repacks without
// committing.
void RenderContext::SaveSortKey() { savedSortKey = sortKey; }

void RenderContext::RestoreSortKey() {
  sortKey = savedSortKey;
  RepackKey();
}

// Frame.

void RenderContext::BeginFrame() {
  Renderer::Instance().meshDrawCount = 0;
  writer_.Begin();
  for (uint32_t level = 0; level < kSortLevels; ++level) {
    WriteLayerPrologue(roleLayers[kRoleMain], level);
  }
}

// zEnable and zWriteEnable are read before the loop because the pass 5 and 6 steps write zWrite 0
// into the cache; reading the cache inside the loop would restore 0 instead of the caller's value.
void RenderContext::WriteLayerPrologue(uint32_t layer, uint32_t level) {
  const uint32_t zEnable = state.zEnable;
  const uint32_t zWrite = state.zWriteEnable;
  struct Step {
    uint32_t pass;
    uint32_t depth;
    PackedBlendState blend;
    bool setsDepthState;
    uint32_t zWrite;
  };
  // For passes 5 and 6, the depth-0 run turns on the pass's blend with Z writing off, and the
  // kSortDepthMask run turns blending off and restores Z writing. Pass 7 switches only the blend.
  const Step steps[6] = {
      {kPassAdditive, 0, kBlendAdditive, true, 0},
      {kPassAdditive, kSortDepthMask, kBlendOff, true, zWrite},
      {kPassSubtractive, 0, kBlendSubtractive, true, 0},
      {kPassSubtractive, kSortDepthMask, kBlendOff, true, zWrite},
      {kPassAlphaBlend, 0, kBlendAlpha, false, 0},
      {kPassAlphaBlend, kSortDepthMask, kBlendOff, false, 0},
  };
  for (const Step& step : steps) {
    SetSortKey(level, layer, step.pass, step.depth);
    CommitSortKey();
    SetBlendState(step.blend);
    if (step.setsDepthState) SetDepthState(zEnable, step.zWrite);
  }
  // Returns to level 0, pass 0 and depth 0 on the Main role's layer (not the layer argument) and
  // opens a run, so commands recorded next do not join the last pass-7 run.
  SetSortKey(0, roleLayers[kRoleMain], 0, 0);
  CommitSortKey();
}
