#pragma once
// One of the two per-frame recording contexts. It owns a command buffer with its list and writer,
// records render-state changes as command words while caching what it recorded (so materials
// can save and restore it), builds the sort key of every run from four fields with a key stack,
// and writes the translucent-pass prologues at the start of a frame.
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/DrawSortKey.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandWriter.h"

// Roles of render layers; each context maps them to indices of the post-effect layer table.
enum RenderLayerRole : uint32_t {
  kRoleMain = 0,
  kRoleBlendOnly = 1,
  kRoleNoEdge = 2,
  kRoleBlur0 = 3,
  kRoleLowRez = 4,
  kRoleLowRezSmoke = 5,
  kRoleFinal = 6,
};
constexpr uint32_t kRenderLayerRoleCount = 7;

constexpr uint32_t kContextCommandWords = 524288;  // 0x200000 bytes
constexpr uint32_t kContextSortEntries = 4096;
constexpr uint32_t kContextSamplerStages = 16;
constexpr uint32_t kSortKeyStackSlots = 32;  // 31 of them are used
constexpr uint32_t kSortLevels = 8;

// Passes of the translucent prologues.
constexpr uint32_t kPassAdditive = 5;
constexpr uint32_t kPassSubtractive = 6;
constexpr uint32_t kPassAlphaBlend = 7;

struct ContextViewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};

struct SamplerStageState {
  uint32_t minFilter, magFilter, mipFilter, maxAnisotropy;
  uint32_t addressU, addressV, addressW;
  uint32_t reserved;
};

// The render state a context last recorded.
struct RenderStateCache {
  uint32_t zEnable;
  uint32_t zWriteEnable;
  uint32_t zFunc;  // cached only
  uint32_t stencilEnable;
  uint32_t stencilFunc;
  uint32_t stencilRef;
  uint32_t stencilMask;
  uint32_t stencilWriteMask;
  uint32_t stencilFail;
  uint32_t stencilZFail;
  uint32_t stencilPass;
  PackedBlendState blend[4];  // blend[0] is the current blend
  uint32_t alphaTestEnable;
  uint32_t alphaFunc;
  uint32_t alphaRef;
  uint32_t colorWriteMask[4];
  uint32_t cullMode;
  uint32_t reserved[3];
  ContextViewport viewport;
  SamplerStageState samplers[kContextSamplerStages];
};

struct SortKeyFields {
  uint32_t level;
  uint32_t layer;
  uint32_t pass;
  uint32_t depth;
};

class RenderContext {
 public:
  RenderContext();
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // The cache's reset values for a render size; records nothing.
  void ResetDefaults(uint32_t width, uint32_t height);
  // The command buffer and its list, and the writer state block. When the buffer cannot be had
  // the context stays without one and its writers report -2.
  Result AllocCommandBuffer();
  // Frees the buffer and the writer state block and empties the list.
  void ReleaseCommandBuffer();
  bool HasCommandBuffer() const { return buffer_ != nullptr; }
  RenderCommandWriter& Writer() { return writer_; }
  RenderCommandList& List() { return list_; }

  // State setters: each records its command words and updates the cache; the Apply forms
  // re-record cached values.
  void SetDepthState(uint32_t zEnable, uint32_t zWriteEnable);
  void ApplyDepthState();
  void SetStencilFunc(uint32_t function, uint32_t reference, uint32_t mask, uint32_t writeMask);
  void ApplyStencilFunc();
  void SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass);
  void ApplyStencilOps();
  void SetBlendState(PackedBlendState blend);
  void ApplyAlphaTest();
  void SetColorWriteMask(uint32_t mask, uint32_t target);
  void SetCullMode(uint32_t mode);
  void SetViewport(const ContextViewport& viewport);
  void SetSamplerFilter(uint32_t stage, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                        uint32_t maxAnisotropy);
  void SetSamplerAddress(uint32_t stage, uint32_t addressU, uint32_t addressV);
  void ClampStage5Addressing();

  // Sort key. The current key lives in the writer state block; the fields set here change it
  // in place and only CommitSortKey (or a Begin form) opens a run with it.
  DrawSortKey CurrentKey() const { return writer_.CurrentKey(); }
  void SetSortLayer(uint32_t layer);
  void SetSortLevel(uint32_t level);
  void SetSortPass(uint32_t pass);
  // Depth from a distance: near gives 0xFFFFD and far 0, so far objects sort first.
  void SetSortDepth(float distance, float nearZ, float farZ);
  void SetSortKey(uint32_t level, uint32_t layer, uint32_t pass, uint32_t depth);
  void PushSortKey();
  void PopSortKey();
  void CommitSortKey();
  void ResetSortKey();
  void SaveSortKey();
  void RestoreSortKey();
  uint32_t KeyStackDepth() const { return keyStackDepth_; }

  // Starts the list and writes the translucent prologue of the Main role layer at every level.
  void BeginFrame();
  // Runs framing passes 5, 6 and 7 of one layer and level with their blend and Z states, so
  // that draws recorded later at those passes sort between them, far objects first.
  void WriteLayerPrologue(uint32_t layer, uint32_t level);

  RenderStateCache state;
  SortKeyFields sortKey;
  SortKeyFields savedSortKey;
  uint32_t roleLayers[kRenderLayerRoleCount];  // layer index of each role

 private:
  void RecordRenderState(uint32_t renderState, uint32_t value);
  void RecordSamplerState(uint32_t stage, uint32_t type, uint32_t value);
  void RepackKey();
  void SetKeyBits(uint32_t mask, uint32_t bits);
  void UnpackKey(DrawSortKey key);

  DrawSortKey keyStack_[kSortKeyStackSlots];
  uint32_t keyStackDepth_;
  uint8_t* buffer_;
  RenderCommandList list_;
  RenderCommandWriter writer_;
};
