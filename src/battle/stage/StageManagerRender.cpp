// The stage's drawing: the main pass of its objects in "STAGE MAIN" of the battle render list,
// the six hooks the post-effect passes call (reflection, refraction, both background shadow
// calls, the velocity pass and the lens flare), the shadow projections, and the lighting
// parameters written into a shader parameter block.
#include "battle/BattleSystem.h"
#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "graphics/post/LensFlare.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/post/ShadowProjection.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/resource/TextureList.h"
#include "graphics/view/Camera.h"
#include "graphics/view/LightSource.h"
#include "platform/video/RenderStates.h"

namespace {

// Draw flags given to every pass the hooks start and to the base object's main draw; RenderMain
// draws the object manager with two other flag values.
constexpr uint32_t kDrawFlagsAll = 0x80000007u;
// Pixel-shader constant register that RenderMain fills with the dimmed stage colour; it writes
// zeros to the register after it.
constexpr uint32_t kStageColorRegister = 54;
// Draw-mask bit of the stage effects.
constexpr uint32_t kDrawMaskEffects = 8;
// Sort layer the stage effects draw in; DrawEffects sets it, and everything after DrawEffects in
// RenderMain returns to layer 11.
constexpr uint32_t kLayerStageEffects = 13;

// Unclamped linear blend: t 0 gives a and t 1 gives b, so a=2, b=4, t=0.5 gives 3, and t=2
// overshoots to 6.
float Lerp(float a, float b, float t) { return (b - a) * t + a; }

Vec4 LerpColor(const Vec4& a, const Vec4& b, float t) {
  return Vec4{Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

// Clamps t to 0..1 before blending, so an override factor of 1.5 acts as 1 and -0.2 acts as 0.
Vec4 LerpColorClamped(const Vec4& a, const Vec4& b, float t) {
  return LerpColor(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
}

// The renderer core's shared parameter block, used by the Apply methods when the caller passes no
// block.
GlobalShaderParams& CurrentBlock() { return Renderer::Instance().Core().shaderParams; }

// Shadow slot 0 takes the matrices, and the dirty bit tells the block that this slot's
// view-projection changed.
void SetShadowLight(GlobalShaderParams& block, const Mat44& view, const Mat44& projection) {
  block.shadowView0 = view;
  block.shadowProjection0 = projection;
  block.matrixDirty |= kDirtyShadowViewProjection0;
}

// Hooks: the stage draws inside the post-effect passes while it is started.
void ReflectHook(RenderCore& core, void*) {
  // Fog is applied for the reflection draw and then disabled in the block, so later passes do not
  // inherit the stage fog.
  if (StageManager* stage = CurrentStage()) {
    stage->ApplyFog(&core.shaderParams);
    stage->DrawPass(kDrawReflection, kDrawFlagsAll, 15);
    core.shaderParams.fogEnable = 0;
  }
}

void RefractHook(RenderCore&, void*) {
  if (StageManager* stage = CurrentStage()) stage->DrawPass(kDrawRefraction, kDrawFlagsAll, 15);
}

// Both background shadow hooks use shadow projection 1, the same one RenderMain binds. Only the
// group mask differs: 1 for receivers, 6 for casters.
void ShadowHook(RenderCore& core, uint32_t groups) {
  StageManager* stage = CurrentStage();
  if (stage == nullptr) return;
  Mat44 view, projection;
  stage->GetShadowMatrices(1, &view, &projection);
  SetShadowLight(core.shaderParams, view, projection);
  stage->DrawPass(kDrawShadow, kDrawFlagsAll, groups);
}
void ShadowReceiverHook(RenderCore& core, void*) { ShadowHook(core, 1); }
void ShadowCasterHook(RenderCore& core, void*) { ShadowHook(core, 6); }

void VelocityHook(RenderCore& core, void*) {
  StageManager* stage = CurrentStage();
  if (stage == nullptr) return;
  GlobalShaderParams& block = core.shaderParams;
  // With a camera, the previous matrices are set equal to the current ones and the world matrices
  // to identity, so the velocity pass sees no camera or world change for the stage. Without a
  // camera, the block keeps the matrices it already had.
  if (Camera* camera = BattleSystem::Instance().GetCamera()) {
    block.view = block.previousView = camera->view;
    block.projection = block.previousProjection = camera->projection;
    Mat44Identity(block.world);
    Mat44Identity(block.previousWorld);
    block.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyNearFar;
    core.drawParams.frustum.SetFromProjection(camera->projection);
  }
  stage->DrawPass(kDrawVelocity, kDrawFlagsAll, 15);
}

void LensFlareHook(RenderCore& core, void*) {
  StageManager* stage = CurrentStage();
  Camera* camera = BattleSystem::Instance().GetCamera();
  // The flare draws only when a stage, its flare and a battle camera all exist.
  if (stage != nullptr && stage->GetLensFlare() != nullptr && camera != nullptr) {
    stage->GetLensFlare()->Render(core, *camera);
  }
}

}  // namespace

// Each hook looks up CurrentStage when it is called, so once installed it does nothing while no
// stage is running.
void StageManager::InstallHooks() {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  post.hooks[kHookReflection] = &ReflectHook;
  post.hooks[kHookRefraction] = &RefractHook;
  post.hooks[kHookBgShadowReceiver] = &ShadowReceiverHook;
  post.hooks[kHookBgShadowCaster] = &ShadowCasterHook;
  post.hooks[kHookNonVelocity] = &VelocityHook;
  post.hooks[kHookLensFlare] = &LensFlareHook;
}

// The effects draw in their own layer with colour only into targets 0 and 1; behind them, in
// pass 10 of the same layer, the states the rest of the frame expects come back: blending off and
// no alpha test too, since the particles set both and whatever draws next (the fighters, whose
// materials keep the cached blend) would otherwise blend over the floor.
void StageManager::DrawEffects(RenderContext& context) {
  context.PushSortKey();
  context.SetSortLayer(kLayerStageEffects);
  context.CommitSortKey();
  context.SetColorWriteMask(7, 0);
  context.SetColorWriteMask(7, 1);
  effects_->Draw();
  // The second push nests pass 10 inside layer 13. The two pops then return the caller's own sort
  // key.
  context.PushSortKey();
  context.SetSortPass(10);
  context.CommitSortKey();
  context.SetColorWriteMask(15, 1);
  context.SetColorWriteMask(15, 0);
  context.SetCullMode(platform::kCullCcw);
  context.SetBlendState(kBlendOff);
  context.state.alphaTestEnable = 0;
  context.Writer().SetRenderState(platform::kRsAlphaTestEnable, 0);
  context.SetDepthState(1, 1);
  context.PopSortKey();
  context.PopSortKey();
  context.CommitSortKey();
}

// Objects draw first. The base object draws last: in the caller's sort key for shadow and
// velocity, and otherwise in pass 2, where Save and Restore keep the caller's pass unchanged.
void StageManager::DrawPass(int32_t kind, uint32_t drawFlags, uint32_t groupMask) {
  if (objects_ != nullptr) objects_->Draw(kind, drawFlags, groupMask);
  if (baseObject_ == nullptr) return;
  if (kind == kDrawShadow || kind == kDrawVelocity) {
    baseObject_->Draw(kind, drawFlags, groupMask);
    return;
  }
  RenderContext& context = Renderer::Instance().Core().GetCurrentContext();
  context.SaveSortKey();
  context.SetSortPass(2);
  context.CommitSortKey();
  baseObject_->Draw(kind, drawFlags, groupMask);
  context.RestoreSortKey();
  context.CommitSortKey();
}

// An index outside 0..1 leaves both outputs untouched, and a null output is skipped.
void StageManager::GetShadowMatrices(int32_t index, Mat44* view, Mat44* projection) const {
  if (index < 0 || index > 1) return;
  if (view != nullptr) *view = shadows[index].view;
  if (projection != nullptr) *projection = shadows[index].projection;
}

// a receives blur2 and b receives blur1 of the chosen projection; invalid indices and null
// pointers are handled as in GetShadowMatrices.
void StageManager::GetShadowDepthRange(int32_t index, float* a, float* b) const {
  if (index < 0 || index > 1) return;
  if (a != nullptr) *a = shadows[index].blur2;
  if (b != nullptr) *b = shadows[index].blur1;
}

// set picks a row of hemisphere (0..2, other values are ignored). Each of its three colours moves
// toward the override by the clamped factor: factor 0.25 with stage 0.8 and override 0 gives 0.6.
void StageManager::ApplyHemisphereLight(int32_t set, GlobalShaderParams* block) {
  if (set < 0 || set > 2) return;
  GlobalShaderParams& b = block != nullptr ? *block : CurrentBlock();
  const StageLightOverrides& o = StageOverrides();
  for (int32_t i = 0; i < 3; ++i) {
    b.ambientColor[i] = LerpColorClamped(hemisphere[set][i], o.hemisphere[i], o.hemisphereFactor);
  }
  b.ambientDirty |= kDirtyAllAmbient;
}

// The rim's RGB always comes from the stage. Only its alpha, start and end blend, unclamped,
// toward the override's x, z and y. For example, rimFactor 0.5 with lightRim[4]=10 and rim.z=20
// gives a start of 15.
void StageManager::ApplyLightRim(GlobalShaderParams* block) {
  GlobalShaderParams& b = block != nullptr ? *block : CurrentBlock();
  const StageLightOverrides& o = StageOverrides();
  const float t = o.rimFactor;
  b.rimColor = Vec4{lightRim[0], lightRim[1], lightRim[2], Lerp(lightRim[3], o.rim.x, t)};
  b.rimStart = Lerp(lightRim[4], o.rim.z, t);
  b.rimEnd = Lerp(lightRim[5], o.rim.y, t);
}

// Unlike the hemisphere and rim methods, a null block does nothing here; it does not fall back to
// the core's block.
void StageManager::ApplyAmbientOcclusion(GlobalShaderParams* block) {
  if (block == nullptr) return;
  block->ambientOcclusionColor = ambientOcclusion;
  block->ambientOcclusionSwitch = 1;
}

void StageManager::ApplyFog(GlobalShaderParams* block) {
  if (block == nullptr) return;
  block->fogEnable = fog.enabled;
  block->fogStart = fog.start;
  block->fogEnd = fog.end;
  block->fogColor0 = fog.color1;
  block->fogColor1 = fog.color2;
  // Uploads only when the block has a writer; otherwise only the values are stored.
  if (block->writer != nullptr) block->UploadFog();
}

void StageManager::DimmedFog(StageFog* out, Vec4* stageColor) const {
  *out = fog;
  const float d = dimLevel_;
  // A dim level of 0 or below returns the stage fog unchanged with a white stage colour.
  if (d <= 0) {
    *stageColor = Vec4{1, 1, 1, 1};
    return;
  }
  // Disabled fog is switched on as white-to-transparent-black, so dimming still has a fog to
  // darken.
  if (!out->enabled) {
    out->enabled = 1;
    out->color1 = Vec4{1, 1, 1, 1};
    out->color2 = Vec4{0, 0, 0, 0};
  }
  const Vec4 grey{0.3f, 0.3f, 0.3f, 0};
  out->color1 = LerpColor(out->color1, grey, d);
  out->color2 = LerpColor(out->color2, Vec4{0, 0, 0, 0}, d);
  // Example: d=0.5, start 10, end 50 gives start 5 and end 49.99*0.5+0.01=25.005. At d=1, start is
  // 0 and end is 0.01. d is not clamped.
  const float start = (1 - d) * fog.start;
  float end = (fog.end - 0.01f) * (1 - d) + 0.01f;
  // Keeps end above start. With start 40, end 20 and d 0.5, start becomes 20 and end 10.005, so
  // end is raised to 20.01.
  if (start >= end) end = start + 0.01f;
  out->start = start;
  out->end = end;
  *stageColor = LerpColor(Vec4{1, 1, 1, 1}, grey, d);
}

void StageManager::ComputeShadowProjections() {
  Camera* camera = BattleSystem::Instance().GetCamera();
  Vec4 direction{0, -1, 0, 0};
  // With no main light, or a zero-length light direction, the shadows fall straight down.
  if (mainLight_ != nullptr && Vec3Length(mainLight_->direction) != 0) {
    Vec4Normalize(direction, mainLight_->direction);
    direction.w = 0;
  }
  for (int32_t i = 0; i < 2; ++i) {
    StageShadowProjection& s = shadows[i];
    ShadowLight light;
    light.direction = direction;
    light.fov = s.fov;
    light.nearZ = s.nearZ;
    light.farZ = s.farZ;
    light.warpWeight = s.warp1;
    light.mapScale = s.warp2;
    light.aspect = camera != nullptr ? camera->frustum.aspect : 1.0f;
    Vec4 eye{0, 0, -5, 1};
    Vec4 target{0, 0, 0, 1};
    // Mode 1 follows the camera's eye, interest and field of view when a camera exists; without
    // one it keeps the default eye at z=-5. Modes 2 and others look along +z from 0.1 in front of
    // the origin or the battle base position.
    if (s.anchorMode == 1) {
      if (camera != nullptr) {
        eye = camera->eye;
        target = camera->interest;
        if (camera->frustum.fov > 0) light.fov = camera->frustum.fov;
      }
    } else if (s.anchorMode == 2) {
      target = Vec4{0, 0, 0, 1};
      eye = Vec4{0, 0, -0.1f, 1};
    } else {
      target = *BattleSystem::Instance().GetBasePosition();
      target.w = 1;
      eye = target;
      eye.z -= 0.1f;
    }
    light.position = Vec4{eye.x + s.eyeOffset.x, eye.y + s.eyeOffset.y, eye.z + s.eyeOffset.z, 1};
    light.target = Vec4{target.x + s.targetOffset.x, target.y + s.targetOffset.y, target.z + s.targetOffset.z, 1};
    // Projection 0 fits its depth range to the light-to-target distance: at distance 10 with farZ
    // 50, far becomes 11 and near 9. Far only shrinks; near is always replaced, with a floor of
    // 0.1.
    if (i == 0) {
      const float d = Vec3Distance(light.position, light.target);
      if (d + 1 < light.farZ) light.farZ = d + 1;
      light.nearZ = d - 1 > 0.1f ? d - 1 : 0.1f;
    }
    Mat44 view, projection;
    if (camera != nullptr) {
      view = camera->view;
      projection = camera->projection;
    } else {
      // Without a camera, a fixed view from (0,1.5,-5) toward (0,1,0) with a 45-degree, 16:9
      // projection stands in for the camera frustum.
      Mat44LookAtLH(view, Vec4{0, 1.5f, -5, 1}, Vec4{0, 1, 0, 1}, Vec4{0, 1, 0, 0});
      Mat44PerspectiveFovLH(projection, 0.7853982f, 16.0f / 9.0f, 0.1f, 100.0f);
    }
    ComputeShadowProjection(view, projection, s.view, s.projection, light);
  }
}

void StageManager::RenderMain() {
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  GlobalShaderParams& block = core.shaderParams;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  context.PushSortKey();
  context.SetSortLayer(0);
  context.CommitSortKey();
  // Entry 0 of the texture list goes to sampler 5, with clamped addressing, only when the list has
  // entries.
  if (textureList_ != nullptr && textureList_->Count() > 0) {
    textureList_->BindEntry(0, core, 5);
    context.SetSamplerFilter(5, platform::kTexFilterLinear, platform::kTexFilterLinear, platform::kTexFilterLinear, 1);
    context.SetSamplerAddress(5, platform::kTexAddressClamp, platform::kTexAddressClamp);
  }
  context.SetSortLayer(11);
  context.CommitSortKey();
  // Each pair binds post-effect colour buffer t[0] to sampler t[1]. Buffers 4 and 5 use mirrored
  // addressing and the alternate third filter; buffer 19 is clamped and fully linear.
  const uint32_t targets[3][2] = {{4, 8}, {5, 9}, {19, 6}};
  for (const auto& t : targets) {
    RenderTargetPool::Instance().BindTexture(t[1], core, post.Color(t[0]));
    const bool mirrored = t[0] != 19;
    context.SetSamplerFilter(t[1], platform::kTexFilterLinear, platform::kTexFilterLinear,
                             mirrored ? platform::kTexFilterNone : platform::kTexFilterLinear, 1);
    const uint32_t address = mirrored ? platform::kTexAddressMirror : platform::kTexAddressClamp;
    context.SetSamplerAddress(t[1], address, address);
  }
  SetShadowLight(block, shadows[1].view, shadows[1].projection);
  block.SetShadowTexBias0(512, 512);
  core.drawParams.frustum.SetFromProjection(block.projection);
  context.SetColorWriteMask(7, 0);
  // Stage glare: the glare colour from the live stage-glare words, the focus range as depth range.
  const float* g = post.params.glareBackground;
  const auto positive = [](float v) { return v > 0 ? v : 0.0f; };
  // Each glare channel is g[1] times the matching word g[5..7] with negatives treated as 0, and
  // alpha is g[2]: g[1]=2 with g[5]=-1 gives red 0.
  block.glareColor = Vec4{g[1] * positive(g[5]), g[1] * positive(g[6]), g[1] * positive(g[7]), g[2]};
  block.depthRangeStart = post.params.depthNear;
  block.depthRangeEnd = post.params.depthFar;
  block.glareSwitch = 1;
  block.depthRangeSwitch = 1;
  StageFog dimmed;
  Vec4 stageColor;
  DimmedFog(&dimmed, &stageColor);
  block.fogEnable = dimmed.enabled;
  block.fogStart = dimmed.start;
  block.fogEnd = dimmed.end;
  block.fogColor0 = dimmed.color1;
  block.fogColor1 = dimmed.color2;
  block.UploadFog();
  const float color[4] = {stageColor.x, stageColor.y, stageColor.z, stageColor.w};
  const float zero[4] = {0, 0, 0, 0};
  // The dimmed stage colour multiplies in register 54, and register 55 is cleared.
  context.Writer().SetPixelShaderConstantF(kStageColorRegister, color, 1);
  context.Writer().SetPixelShaderConstantF(kStageColorRegister + 1, zero, 1);
  // Hemisphere set 1 lights the stage draws; set 0 is restored after them.
  ApplyHemisphereLight(1, &block);
  ApplyLightRim(&block);
  block.UploadLights();
  // Draw order: objects with the 0x17 flags in the current pass, then pass 2 for the base object,
  // objects with the 0x27 flags, and effects when draw-mask bit 8 is set.
  if (objects_ != nullptr) objects_->Draw(kDrawMain, 0x80000017u, 15);
  context.SetSortPass(2);
  context.CommitSortKey();
  if (baseObject_ != nullptr) baseObject_->Draw(kDrawMain, kDrawFlagsAll, 15);
  if (objects_ != nullptr) objects_->Draw(kDrawMain, 0x80000027u, 15);
  if (effects_ != nullptr && (drawMask_ & kDrawMaskEffects)) DrawEffects(context);
  ApplyHemisphereLight(0, &block);
  // Glare, depth range and fog are switched off and the full colour mask is restored, so passes
  // after the stage start from plain state.
  block.glareSwitch = 0;
  block.depthRangeSwitch = 0;
  context.SetSortPass(10);
  context.SetColorWriteMask(15, 0);
  block.fogEnable = 0;
  block.UploadFog();
  context.PopSortKey();
  context.CommitSortKey();
}
