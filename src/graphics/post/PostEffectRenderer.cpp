/*
 * Runs the post-effect chain through a singleton renderer that owns the named render targets, the
 * technique program lookups, a fixed list of up to 128 passes and the shared frame-scaling state.
 * CreateTargets builds the target table once: it picks a resolution mode from the feature flags,
 * then creates each colour and depth target in the order the tables give. Each frame, BindLayers
 * maps layers to roles and uploads the frame vector. Passes taken with AllocPass are registered as
 * tasks that carry their index, and BeginPass and EndPass frame each pass: they commit sort keys,
 * run the pass's output and restore blocks, and set and then reset the states its stateFlags
 * select. PassBlock::Begin binds the targets or the back buffer, clears under a temporary viewport
 * and binds the source textures, using alternative handles while internalResolution is set.
 */
#include "graphics/post/PostEffectRenderer.h"

#include <cstring>

#include "core/AsciiText.h"
#include "core/TaskListBase.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/shader/ShaderLibrary.h"
#include "platform/video/RenderStates.h"

namespace {

// Indexed by ResolutionFlag. Entries 1 to 7 are the flags ChooseResolution tests; 0x80000000
// matches none of them, so choice 0 ends in the full-scale branch.
constexpr uint32_t kResolutionFlags[8] = {0x80000000u, 0x40000000u, 0x8000000u, 0x10000000u,
                                          0x20000000u, 0x1000000u,  0x2000000u, 0x4000000u};

uint32_t CreateTarget(uint32_t kind, uint32_t format, int32_t mode, uint32_t width,
                      uint32_t height) {
  return RenderTargetPool::Instance().Create(RenderTargetDesc{kind, format, mode, width, height});
}

}  // namespace

// The mask keeps any choice inside the table. For example, choice 9 gives index 1 and flag
// 0x40000000, which ChooseResolution turns into a pool scale of 1280.
uint32_t ResolutionFlag(uint32_t choice) { return kResolutionFlags[choice & 7]; }

// ---- targets ----

bool PostEffectTargets::AllocEntries() {
  colors_ = new Entry[kColorTargetCount];
  depths_ = new Entry[kDepthTargetCount];
  if (colors_ == nullptr || depths_ == nullptr) {
    ReleaseTargets();
    return false;
  }
  // The counts are set only after both arrays exist, so ReleaseTargets on the failure path loops
  // over nothing.
  colorCount_ = kColorTargetCount;
  depthCount_ = kDepthTargetCount;
  // Names start zeroed here, which the truncating copies in SetColorTarget and SetDepthTarget rely
  // on for their terminator.
  for (uint32_t i = 0; i < colorCount_; ++i) colors_[i] = Entry{{}, kNoTarget};
  for (uint32_t i = 0; i < depthCount_; ++i) depths_[i] = Entry{{}, kNoTarget};
  return true;
}

// Entries still holding kNoTarget were never created and are skipped. The counts are zeroed so
// that later lookups return kNoTarget and a repeated call finds nothing to destroy.
void PostEffectTargets::ReleaseTargets() {
  RenderTargetPool& pool = RenderTargetPool::Instance();
  for (uint32_t i = 0; i < colorCount_; ++i) {
    if (colors_[i].handle != kNoTarget) pool.Destroy(colors_[i].handle);
  }
  for (uint32_t i = 0; i < depthCount_; ++i) {
    if (depths_[i].handle != kNoTarget) pool.Destroy(depths_[i].handle);
  }
  delete[] colors_;
  delete[] depths_;
  colors_ = nullptr;
  depths_ = nullptr;
  colorCount_ = 0;
  depthCount_ = 0;
}

void PostEffectTargets::SetColorTarget(uint32_t index, const char* name, uint32_t format,
                                       int32_t mode, uint32_t width, uint32_t height) {
  // An out-of-range index is ignored, so no target is created.
  if (index >= colorCount_) return;
  // At most 31 characters are copied, so the last byte keeps the zero from AllocEntries and the
  // name stays terminated.
  std::strncpy(colors_[index].name, name, sizeof colors_[index].name - 1);
  colors_[index].handle = CreateTarget(kTargetColor, format, mode, width, height);
}

void PostEffectTargets::SetDepthTarget(uint32_t index, const char* name, uint32_t format,
                                       int32_t mode, uint32_t width, uint32_t height) {
  if (index >= depthCount_) return;
  std::strncpy(depths_[index].name, name, sizeof depths_[index].name - 1);
  depths_[index].handle = CreateTarget(kTargetDepth, format, mode, width, height);
}

// An out-of-range index gives kNoTarget here and nullptr from ColorName, never an out-of-bounds
// read.
uint32_t PostEffectTargets::Color(uint32_t index) const {
  return index < colorCount_ ? colors_[index].handle : kNoTarget;
}

uint32_t PostEffectTargets::Depth(uint32_t index) const {
  return index < depthCount_ ? depths_[index].handle : kNoTarget;
}

const char* PostEffectTargets::ColorName(uint32_t index) const {
  return index < colorCount_ ? colors_[index].name : nullptr;
}

// ---- renderer ----

PostEffectRenderer& PostEffectRenderer::Instance() {
  // A function-local static, constructed on the first call.
  static PostEffectRenderer renderer;
  return renderer;
}

void PostEffectRenderer::ResolveTechniques() {
  const ShaderLibrary& library = ShaderLibrary::Instance();
  for (uint32_t i = 0; i < kTechniqueCount; ++i) {
    // One lookup per technique, stored by technique number for TechniqueProgram to read back.
    techniques_[i] = library.FindProgram(TechniqueName(static_cast<int32_t>(i)));
  }
  // Internal-resolution state goes back to an identity scale and the pass list is emptied along
  // with the lookups.
  internalResolution = 0;
  secondMode = 0;
  viewportScaling = 0;
  sourcesScaled = 0;
  scaleX = 1.0f;
  scaleY = 1.0f;
  passCount_ = 0;
}

int32_t PostEffectRenderer::TechniqueProgram(int32_t technique) const {
  // Returns -1 for any technique outside the table instead of indexing past it.
  if (technique < 0 || technique >= static_cast<int32_t>(kTechniqueCount)) return -1;
  return techniques_[technique];
}

bool PostEffectRenderer::BindTechnique(int32_t technique, RenderCore& core) const {
  const ShaderProgram* program = ShaderLibrary::Instance().At(TechniqueProgram(technique));
  // False when the library gives no program for the index, including the -1 of an unknown
  // technique.
  if (program == nullptr) return false;
  program->Bind(core);
  return true;
}

void PostEffectRenderer::CreateTargets(uint32_t flags) {
  featureFlags = flags;
  // Targets are built only once: a second call just records the flags. DeleteTargets clears
  // current_, so the next call rebuilds them.
  if (current_ == &set_) return;
  if (current_ != nullptr) current_->ReleaseTargets();
  current_ = &set_;
  // On failure current_ still points at set_, but its counts are zero, so Color and Depth return
  // kNoTarget.
  if (!set_.AllocEntries()) return;
  // Runs before any target is created; besides the mode, it sets the pool scale or the
  // viewport-scaling state.
  const int32_t sceneMode = ChooseResolution(flags);
  uint32_t count;
  const uint32_t* order = TargetCreationOrder(&count);
  for (uint32_t i = 0; i < count; ++i) {
    // Order values at or above kDepthOrderBase name depth targets. For example, kDepthOrderBase +
    // 2 creates depth target 2.
    const bool depth = order[i] >= kDepthOrderBase;
    const uint32_t index = depth ? order[i] - kDepthOrderBase : order[i];
    const TargetInfo& info = depth ? DepthTargetInfo(index) : ColorTargetInfo(index);
    // Descriptors marked kSceneSize take the mode chosen from the flags; every other descriptor
    // keeps its own mode.
    const int32_t mode = info.sizeMode == kSceneSize ? sceneMode : info.sizeMode;
    if (depth) set_.SetDepthTarget(index, info.name, info.format, mode, info.width, info.height);
    else set_.SetColorTarget(index, info.name, info.format, mode, info.width, info.height);
  }
}

void PostEffectRenderer::DeleteTargets() {
  // Delete is virtual; the base version releases every target.
  if (current_ != nullptr) current_->Delete();
  current_ = nullptr;
}

int32_t PostEffectRenderer::ChooseResolution(uint32_t flags) {
  // Cleared first, so only the viewport branch leaves it at 1.
  viewportScaling = 0;
  RenderTargetPool& pool = RenderTargetPool::Instance();
  const struct {
    uint32_t flag;
    uint32_t scale;
  } scaled[] = {{0x40000000u, 1280}, {0x8000000u, 960}, {0x10000000u, 896}, {0x20000000u, 832}};
  // The first matching flag wins, and pool-scale flags are checked before viewport flags. Flags
  // holding both 0x8000000 and 0x2000000 set scale 960 and return kSizeScaled.
  for (const auto& s : scaled) {
    if ((flags & s.flag) != 0) {
      pool.SetScale(s.scale, s.scale);
      return kSizeScaled;
    }
  }
  const struct {
    uint32_t flag;
    float factor;
  } viewports[] = {{0x1000000u, 0.9375f}, {0x2000000u, 0.875f}, {0x4000000u, 0.8125f}};
  for (const auto& v : viewports) {
    if ((flags & v.flag) != 0) {
      // This branch leaves the pool scale as it was. For example, 0x2000000 stores 0.875 in both
      // scaleX and scaleY.
      viewportScaling = 1;
      scaleX = v.factor;
      scaleY = v.factor;
      return 1;
    }
  }
  // With no flag set, the pool goes back to full scale, and the mode is 1.
  pool.SetScale(RenderTargetPool::kFullScale, RenderTargetPool::kFullScale);
  return 1;
}

void PostEffectRenderer::GetTargetSize(int32_t mode, uint32_t width, uint32_t height,
                                       uint32_t* outWidth, uint32_t* outHeight) const {
  RenderTargetSizing sizing = RenderTargetPool::Instance().Sizing();
  // The clamped mode ignores the pool scale while internal resolution is off.
  if (mode == kSizeScaledClamped && internalResolution == 0) {
    sizing.scaleX = RenderTargetPool::kFullScale;
    sizing.scaleY = RenderTargetPool::kFullScale;
  }
  ComputeTargetSize(mode, width, height, sizing, outWidth, outHeight);
}

// ---- layers ----

void PostEffectRenderer::BindLayers(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  context.ResetSortKey();
  const struct {
    uint32_t flag;
    RenderLayerRole role;
  } roles[] = {{kLayerMain, kRoleMain},         {kLayerNoEdge, kRoleNoEdge},
               {kLayerBlur, kRoleBlur0},        {kLayerLowRez, kRoleLowRez},
               {kLayerLowRezSmoke, kRoleLowRezSmoke}, {kLayerFinal, kRoleFinal},
               {kLayerBlendOnly, kRoleBlendOnly}};
  for (uint32_t layer = 0; layer < kRenderLayerCount; ++layer) {
    const uint32_t flags = RenderLayer(layer).flags;
    // Each layer takes the first role in table order whose flag it carries. A later layer with the
    // same role overwrites the earlier one in roleLayers.
    for (const auto& r : roles) {
      if ((flags & r.flag) == 0) continue;
      context.roleLayers[r.role] = layer;
      if (r.flag == kLayerLowRez || r.flag == kLayerLowRezSmoke) WriteLowRezPrologue(core, layer);
      break;
    }
  }
  for (uint32_t layer = 0; layer < kRenderLayerCount; ++layer) {
    if ((RenderLayer(layer).flags & kLayerPrologue) != 0) context.WriteLayerPrologue(layer, 0);
  }
  GlobalShaderParams& params = core.shaderParams;
  // Needs both internal resolution and viewport scaling. A factor of 0.875 uploads {0.875, 0.875,
  // 1.142857, 1.142857}; otherwise the vector is all ones and frameSwitch is 0.
  const bool scaled = internalResolution != 0 && viewportScaling != 0;
  params.frameSwitch = scaled ? 1 : 0;
  params.frameVector = scaled ? Vec4{scaleX, scaleY, 1.0f / scaleX, 1.0f / scaleY}
                              : Vec4{1, 1, 1, 1};
  params.UploadFrameVector();
}

// Separate alpha blending keeps the target's alpha (a coverage mask of the low-resolution
// particles) while the colour blends.
void PostEffectRenderer::WriteLowRezPrologue(RenderCore& core, uint32_t layer) {
  RenderContext& context = core.GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // Read before the loop, so each run restores the depth state the context had on entry.
  const uint32_t zEnable = context.state.zEnable;
  const uint32_t zWrite = context.state.zWriteEnable;
  const struct {
    uint32_t subpass;
    PackedBlendState blend;
    bool depthStates;
  } runs[] = {{5, 0x02210225u, true}, {6, 0x02650265u, true}, {7, 0x06210625u, false}};
  for (const auto& run : runs) {
    // Each run writes two keys on the same subpass. The plain key turns separate alpha and the
    // run's blend on with depth writes off, and the kSortDepthMask key turns them back off.
    context.SetSortKey(0, layer, run.subpass, 0);
    context.CommitSortKey();
    writer.SetRenderState(platform::kRsSeparateAlphaBlendEnable, 1);
    context.SetBlendState(run.blend);
    if (run.depthStates) context.SetDepthState(zEnable, 0);
    context.SetSortKey(0, layer, run.subpass, kSortDepthMask);
    context.CommitSortKey();
    context.SetBlendState(kBlendOff);
    if (run.depthStates) context.SetDepthState(zEnable, zWrite);
    writer.SetRenderState(platform::kRsSeparateAlphaBlendEnable, 0);
  }
  // Later commands land on the main role's layer at subpass 0.
  context.SetSortKey(0, context.roleLayers[kRoleMain], 0, 0);
  context.CommitSortKey();
}

// ---- passes ----

void PostEffectPass::Reset() {
  // These defaults match what EndPass restores, except depth, which EndPass sets to enabled with
  // writes on.
  output.Reset();
  restore.Reset();
  stateFlags = 0;
  zEnable = 0;
  zWrite = 0;
  stencilEnable = 0;
  stencilRef = 0;
  stencilFunc = platform::kCmpAlways;
  stencilMask = 0xFFFFFFFFu;
  stencilWriteMask = 0xFFFFFFFFu;
  stencilFail = stencilZFail = stencilPass = platform::kStencilOpKeep;
  blend = kBlendOff;
  cullMode = platform::kCullCcw;
  writeMask0 = 15;
  writeMask1 = 15;
  // Stays -1 until AllocPass gives the pass its slot number.
  index = -1;
  callback = nullptr;
  name = nullptr;
  taskKey = 0xFFFFFFFFu;
  layer = -1;
  subpass = 0;
  params = PassParameters{3, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f};
}

void PostEffectRenderer::ResetPasses() {
  for (PostEffectPass& pass : passes_) pass.Reset();
  passCount_ = 0;
}

PostEffectPass* PostEffectRenderer::AllocPass() {
  // Returns nullptr once 128 passes exist, so callers must check.
  if (passCount_ >= kPassCapacity) return nullptr;
  PostEffectPass& pass = passes_[passCount_];
  pass.Reset();
  // The index equals the slot, so Pass(index) finds the pass again.
  pass.index = static_cast<int32_t>(passCount_);
  ++passCount_;
  return &pass;
}

void PostEffectRenderer::RegisterPassTasks(TaskListBase& list) {
  for (uint32_t i = 0; i < passCount_; ++i) {
    PostEffectPass& pass = passes_[i];
    TaskHandle handle = nullptr;
    // If AddTask fails, only this pass is skipped; the rest are still registered.
    if (list.AddTask(&handle, pass.taskKey, 0x20, 0x100) == nullptr) continue;
    list.SetTaskName(&handle, pass.name);
    list.SetTaskCallback(&handle, pass.callback);
    if (auto* data = static_cast<uint32_t*>(list.GetTaskData(&handle))) {
      // Word 0 carries the pass's slot, which lets the callback reach it through Pass(i).
      data[0] = i;
      data[1] = 0;
    }
  }
}

void PostEffectRenderer::BeginPass(const PostEffectPass& pass, RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  // The key is committed before the output block, so its bindings and clears fall into the pass's
  // layer and subpass.
  context.SetSortKey(0, static_cast<uint32_t>(pass.layer), pass.subpass, 0);
  context.CommitSortKey();
  pass.output.Begin(core);
  const uint32_t f = pass.stateFlags;
  // With no state flags, only the output block runs.
  if (f == 0) return;
  if (f & kPassStateDepth) context.SetDepthState(pass.zEnable, pass.zWrite);
  if (f & kPassStateStencil) {
    // Written straight to the command stream and mirrored in context.state, so the context's copy
    // matches what was sent.
    context.Writer().SetRenderState(platform::kRsStencilEnable, pass.stencilEnable);
    context.state.stencilEnable = pass.stencilEnable;
    context.SetStencilFunc(pass.stencilFunc, pass.stencilRef, pass.stencilMask,
                           pass.stencilWriteMask);
    context.SetStencilOps(pass.stencilFail, pass.stencilZFail, pass.stencilPass);
  }
  if (f & kPassStateBlend) context.SetBlendState(pass.blend);
  if (f & kPassStateCull) context.SetCullMode(pass.cullMode);
  if (f & kPassStateWriteMasks) {
    context.SetColorWriteMask(pass.writeMask0, 0);
    context.SetColorWriteMask(pass.writeMask1, 1);
  }
  if (f & kPassStateCameraCulling) {
    // Frustum culling for draws uses the current projection and view until EndPass clears the
    // flag.
    core.drawParams.frustum.SetFromProjection(core.shaderParams.projection);
    core.drawParams.cullView = core.shaderParams.view;
    core.drawParams.flags |= kDrawCullFrustum;
  }
  // Only raised here; EndPass lowers them.
  if (f & kPassStateGlare) glarePass = 1;
  if (f & kPassStateGlare2) glarePass2 = 1;
}

void PostEffectRenderer::EndPass(const PostEffectPass& pass, RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  const uint32_t f = pass.stateFlags;
  if (f & kPassStateCameraCulling) {
    // Camera-culling passes move to subpass 15 of their layer before the restore block runs.
    context.SetSortKey(0, static_cast<uint32_t>(pass.layer), 15, 0);
    context.CommitSortKey();
  }
  pass.restore.Begin(core);
  // Depth is reset to enabled with writes on, whatever the state was before the pass.
  if (f & kPassStateDepth) context.SetDepthState(1, 1);
  if (f & kPassStateStencil) {
    context.Writer().SetRenderState(platform::kRsStencilEnable, 0);
    context.state.stencilEnable = 0;
    context.SetStencilFunc(platform::kCmpAlways, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    context.SetStencilOps(platform::kStencilOpKeep, platform::kStencilOpKeep,
                          platform::kStencilOpKeep);
  }
  if (f & kPassStateBlend) context.SetBlendState(kBlendOff);
  if (f & kPassStateCull) context.SetCullMode(platform::kCullCcw);
  if (f & kPassStateWriteMasks) {
    context.SetColorWriteMask(15, 0);
    context.SetColorWriteMask(15, 1);
  }
  if (f & kPassStateCameraCulling) core.drawParams.flags &= ~kDrawCullFrustum;
  // Either glare flag clears both words.
  if (f & (kPassStateGlare | kPassStateGlare2)) {
    glarePass = 0;
    glarePass2 = 0;
  }
  // Later commands go to the main layer at subpass 0.
  context.SetSortKey(0, kLayerIndexMainLayer, 0, 0);
  context.CommitSortKey();
}

// ---- blocks ----

void PassBlock::Reset() {
  // The zero fill leaves flags and sourceCount at 0, so Begin does nothing until flags are set.
  std::memset(this, 0, sizeof *this);
  color0 = color1 = depth = kNoTarget;
  altColor0 = altColor1 = altDepth = kNoTarget;
  clearFlags = 7;
  viewport[2] = 1280;
  viewport[3] = 720;
  viewport[5] = 1;
}

void PassBlock::AddSource(uint32_t handle, uint32_t stage) {
  // Holds at most four sources; extra ones are dropped. Alternative is kNoTarget, so internal
  // resolution never swaps these handles.
  if (sourceCount >= 4) return;
  sources[sourceCount++] = PassSource{handle, kNoTarget, stage};
  flags |= kBlockBindSources;
}

namespace {

void BindBackBuffer(RenderCore& core) {
  platform::Device* device = Renderer::Instance().device;
  RenderContext& context = core.GetCurrentContext();
  if (device != nullptr) {
    platform::ObjectId surface = 0;
    // Each surface the device returns is recorded only when the query succeeds and the surface is
    // nonzero, then released.
    if (device->GetRenderTarget(0, &surface) == platform::kD3dOk && surface != 0) {
      context.Writer().SetRenderTarget(0, surface);
      device->ReleaseObject(surface);
    }
    platform::ObjectId depth = 0;
    if (device->GetDepthStencilSurface(&depth) == platform::kD3dOk && depth != 0) {
      context.Writer().SetDepthStencilSurface(depth);
      device->ReleaseObject(depth);
    }
  }
  // Slot 1 is unbound and the viewport covers the whole back buffer.
  context.Writer().SetRenderTarget(1, 0);
  const Renderer& renderer = Renderer::Instance();
  context.SetViewport(ContextViewport{0, 0, renderer.backBufferWidth, renderer.backBufferHeight, 0, 1});
}

void BindTargets(const PassBlock& block, RenderCore& core) {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  RenderTargetPool& pool = RenderTargetPool::Instance();
  RenderContext& context = core.GetCurrentContext();
  const bool internal = post.internalResolution != 0;
  // The alternative is used only while internal resolution is on and one is set. Handle 0 unbinds
  // slot 0.
  uint32_t color0 = internal && block.altColor0 != kNoTarget ? block.altColor0 : block.color0;
  if (color0 == 0) {
    context.Writer().SetRenderTarget(0, 0);
  } else if (RenderTarget* target = pool.Get(color0)) {
    target->BindAsColorTarget(0, core);
    float w = static_cast<float>(target->width);
    float h = static_cast<float>(target->height);
    // For example, a 1280x720 target with a factor of 0.875 gets a 1120x630 viewport; the floats
    // are truncated.
    if (internal && block.scaledViewport != 0) {
      w *= post.scaleX;
      h *= post.scaleY;
    }
    context.SetViewport(ContextViewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 1});
  }
  // Slot 1 is unbound when color1 is kNoTarget, even if altColor1 is set.
  if (block.color1 == kNoTarget) {
    context.Writer().SetRenderTarget(1, 0);
  } else if (RenderTarget* target = pool.Get(internal && block.altColor1 != kNoTarget ? block.altColor1 : block.color1)) {
    target->BindAsColorTarget(1, core);
  }
  const uint32_t depth = internal && block.altDepth != kNoTarget ? block.altDepth : block.depth;
  if (depth == 0) {
    context.Writer().SetDepthStencilSurface(0);
  } else if (RenderTarget* target = pool.Get(depth)) {
    target->BindAsDepthTarget(core);
  }
}

}  // namespace

void PassBlock::Begin(RenderCore& core) const {
  // A block with no flags does nothing.
  if (flags == 0) return;
  RenderContext& context = core.GetCurrentContext();
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  if (flags & kBlockBindTargets) {
    // A nonzero backBuffer takes precedence over the block's own targets.
    if (backBuffer != 0) BindBackBuffer(core);
    else BindTargets(*this, core);
  }
  // Saved so the clear viewport lasts only for the clear; it is restored right after.
  const ContextViewport saved = context.state.viewport;
  // kBlockClearViewport wins when both viewport flags are set.
  if (flags & kBlockClearViewport) {
    context.SetViewport(ContextViewport{static_cast<uint32_t>(viewport[0]),
                                        static_cast<uint32_t>(viewport[1]),
                                        static_cast<uint32_t>(viewport[2]),
                                        static_cast<uint32_t>(viewport[3]), viewport[4], viewport[5]});
  } else if (flags & kBlockClearFullScreen) {
    const Renderer& renderer = Renderer::Instance();
    context.SetViewport(ContextViewport{0, 0, renderer.backBufferWidth, renderer.backBufferHeight, 0, 1});
  }
  if (flags & kBlockClear) {
    // useBackgroundColor picks the renderer's shared backgroundColor over the block's clearColor.
    context.Writer().Clear(clearFlags, useBackgroundColor != 0 ? post.backgroundColor : clearColor);
  }
  if (flags & (kBlockClearViewport | kBlockClearFullScreen)) context.SetViewport(saved);
  if (flags & kBlockBindSources) {
    // Every block that binds sources overwrites this shared word.
    post.sourcesScaled = post.internalResolution != 0 && sourcesScaled != 0 ? 1 : 0;
    for (uint32_t i = 0; i < sourceCount && i < 4; ++i) {
      const PassSource& s = sources[i];
      const uint32_t handle =
          post.internalResolution != 0 && s.alternative != kNoTarget ? s.alternative : s.handle;
      RenderTargetPool::Instance().BindTexture(s.stage, core, handle);
    }
  }
}

// ---- parameters and hooks ----

void PostEffectRenderer::ResetParameters() {
  params.Reset();
  switches = PostEffectSwitches{};
}

void PostEffectRenderer::ClearHooks() {
  // Every hook becomes nullptr.
  for (PostEffectDrawHook& hook : hooks) hook = nullptr;
}
