// The states a material records around a draw: alpha test, blending, stencil, culling, colour
// write masks, depth writing, glare and depth-range switches, sampler filters, and the draw's
// sort key. Everything is recorded into the current render context, never sent to the device.
#include <cstring>

#include "graphics/material/Material.h"
#include "graphics/model/ModelFormat.h"
#include "graphics/model/ModelMeshPart.h"
#include "graphics/model/PoseBuffer.h"
#include "graphics/render/DrawParams.h"
#include "graphics/render/RenderCore.h"
#include "graphics/shader/ShaderLibrary.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr uint32_t kPassOpaque = 0;
constexpr uint32_t kPassAlphaTested = 4;
constexpr uint32_t kPassLayerStart = 2;
constexpr uint32_t kMaskAlphaOnly = 8;
constexpr uint32_t kMaskColourOnly = 7;
constexpr uint32_t kPsGlareSwitch = 3;
constexpr uint32_t kPsGlareColour = 48;
constexpr uint32_t kPsDepthRangeSwitch = 4;
constexpr uint32_t kVsDepthRange = 50;

// Records the state and also updates the cached value, so later Apply calls and saves see what was
// just recorded.
void RecordState(RenderContext& context, uint32_t state, uint32_t value, uint32_t* cached) {
  context.Writer().SetRenderState(state, value);
  *cached = value;
}

// Without a writer, nothing is recorded.
void PixelBool(GlobalShaderParams& p, uint32_t reg, int32_t value) {
  if (p.writer != nullptr) p.writer->SetPixelShaderConstantB(reg, &value);
}

// Setup and restore both test this same condition, so the depth-range switch they suspend and
// reinstate stays paired.
bool GlareWithCoverage(const MaterialRenderFlags& f) {
  return f.Has(kFlagGlare) && (f.Has(kFlagAlphaTest) || f.Has(kFlagAlphaBlend));
}

// The sub-part's reference point in view space: placed by the skin matrix of its most-used
// bone while skinning, then by world x view.
float ReferenceDepth(RenderCore& core, const ModelSubPartRecord* subPart, const DrawnPart* drawn,
                     const PosePair* poses) {
  GlobalShaderParams& p = core.shaderParams;
  // With no sub-part, the reference point is the origin.
  Vec4 point{0, 0, 0, 1};
  if (subPart != nullptr) std::memcpy(&point, subPart->referencePoint, sizeof point);
  if (drawn != nullptr && poses != nullptr && poses->current != nullptr && p.skinningSwitch != 0 &&
      drawn->part != nullptr && drawn->subPart >= 0 && drawn->subPart < drawn->part->subPartCount &&
      drawn->part->mostUsedBone != nullptr && subPart != nullptr) {
    // The per-sub-part most-used bone is a palette slot. The slot and the node it maps to are both
    // range-checked, and a failure at either step leaves the point unskinned.
    const int16_t slot = drawn->part->mostUsedBone[drawn->subPart];
    if (slot >= 0 && slot < subPart->paletteSize) {
      const int16_t node = SubPartPaletteNode(*subPart, slot);
      if (node >= 0 && node < poses->current->nodeCount) {
        Mat44 skin;
        Mat44Transpose(skin, poses->current->Skin()[node]);
        // After the transpose, the fourth column is cleared and m[3][3] is set to 1, so only the
        // rotation, scale and row-3 translation move the point.
        skin.m[0][3] = skin.m[1][3] = skin.m[2][3] = 0.0f;
        skin.m[3][3] = 1.0f;
        Vec4Transform(point, point, skin);
      }
    }
  }
  Vec4 view;
  Vec4Transform(view, point, p.GetWorldView());
  return view.z;
}

}  // namespace

void Material::SaveSortKey(RenderCore& core) { savedKey = core.GetCurrentContext().sortKey; }

void Material::RestoreSortKey(RenderCore& core) {
  core.GetCurrentContext().SetSortKey(savedKey.level, savedKey.layer, savedKey.pass, savedKey.depth);
}

int32_t Material::ChooseSortKey(const PosePair* poses, RenderCore& core,
                                const ModelSubPartRecord* subPart, const DrawnPart* drawn) {
  RenderContext& context = core.GetCurrentContext();
  // Only keys in pass 0 or 2 are rechosen. Any other pass returns 0, so SetupRenderStates sets the
  // blend state itself and RestoreRenderStates turns it off.
  if (context.sortKey.pass != kPassOpaque && context.sortKey.pass != kPassLayerStart) return 0;
  const MaterialRenderFlags& f = renderFlags;
  const uint32_t drawFlags = core.drawParams.flags;
  // The first matching flag picks the layer. The blend-only layer needs bit 0x10 of the draw flags
  // as well as alpha blending. When nothing matches, the layer stays as found.
  if (f.Has(kFlagBlur)) {
    context.SetSortLayer(context.roleLayers[kRoleBlur0]);
  } else if (f.Has(kFlagLowRez)) {
    context.SetSortLayer(context.roleLayers[kRoleLowRez]);
  } else if (f.Has(kFlagLowRezSmoke)) {
    context.SetSortLayer(context.roleLayers[kRoleLowRezSmoke]);
  } else if (f.Has(kFlagNoEdge) || f.Has(kFlagShimmer)) {
    context.SetSortLayer(context.roleLayers[kRoleNoEdge]);
  } else if ((drawFlags & 0x10) != 0 && f.Has(kFlagAlphaBlend)) {
    context.SetSortLayer(context.roleLayers[kRoleBlendOnly]);
  }
  float nearZ;
  float farZ;
  core.shaderParams.GetNearFar(&nearZ, &farZ);
  const bool blended = f.Has(kFlagAlphaBlend);
  if (blended && f.blendType == kBlendTypeAlpha) {
    context.SetSortPass(kPassAlphaBlend);
    if ((drawFlags & kDrawSortByDepth) == 0) {
      const SortKeyFields& k = context.sortKey;
      // Without depth sorting, every alpha-blended draw gets depth 1.
      context.SetSortKey(k.level, k.layer, k.pass, 1);
    } else if (f.Has(kFlagAlphaSortMask)) {
      const SortKeyFields& k = context.sortKey;
      // Reuses the depth of the last key chosen, so this draw sorts at the same depth as the
      // previous one.
      context.SetSortKey(k.level, k.layer, k.pass, LastChosenSortDepth());
    } else {
      context.SetSortDepth(ReferenceDepth(core, subPart, drawn, poses), nearZ, farZ);
    }
  } else if (blended && f.blendType == kBlendTypeAdd) {
    context.SetSortPass(kPassAdditive);
  } else if (blended && f.blendType == kBlendTypeSubtract) {
    context.SetSortPass(kPassSubtractive);
  } else {
    // An unblended, alpha-tested material moves to pass 4; otherwise the pass stays at 0 or 2.
    if (!blended && f.Has(kFlagAlphaTest)) context.SetSortPass(kPassAlphaTested);
    context.SetSortDepth(farZ - ReferenceDepth(core, subPart, drawn, poses), nearZ, farZ);
  }
  context.CommitSortKey();
  // Saves the committed depth for the next AlphaSortMask material.
  LastChosenSortDepth() = context.sortKey.depth;
  return 1;
}

int32_t Material::SetupRenderStates(RenderCore& core, const ModelSubPartRecord* subPart,
                                    const DrawnPart* drawn, const PosePair* poses) {
  RenderContext& context = core.GetCurrentContext();
  RenderStateCache& cache = context.state;
  GlobalShaderParams& params = core.shaderParams;
  const MaterialRenderFlags& f = renderFlags;
  // The key is saved before ChooseSortKey changes it, so RestoreSortKey puts back the key found.
  SaveSortKey(core);
  // Draw data is used only as a pair; if either pointer is missing, ReferenceDepth uses the
  // unskinned point.
  if (drawn == nullptr || poses == nullptr) {
    drawn = nullptr;
    poses = nullptr;
  }
  keyChosen = ChooseSortKey(poses, core, subPart, drawn);
  int32_t twoSided = 0;

  if (f.Has(kFlagAlphaTest)) {
    // The cached alpha states are saved before they are overwritten, for RestoreRenderStates.
    savedAlphaTest = cache.alphaTestEnable;
    savedAlphaFunc = cache.alphaFunc;
    savedAlphaRef = cache.alphaRef;
    RecordState(context, platform::kRsAlphaTestEnable, 1, &cache.alphaTestEnable);
    RecordState(context, platform::kRsAlphaFunc, platform::kCmpGreaterEqual, &cache.alphaFunc);
    RecordState(context, platform::kRsAlphaRef, f.alphaRef, &cache.alphaRef);
  } else {
    // Without alpha test, the cached states are recorded again rather than left as they may be.
    context.Writer().SetRenderState(platform::kRsAlphaTestEnable, cache.alphaTestEnable);
    context.ApplyAlphaTest();
  }
  // Blending is set here only when no key was chosen, and RestoreRenderStates turns it off under
  // the same condition.
  if (keyChosen == 0) {
    if (!f.Has(kFlagAlphaBlend)) context.SetBlendState(cache.blend[0]);
    else if (f.blendType == kBlendTypeAlpha) context.SetBlendState(kBlendAlpha);
    else if (f.blendType == kBlendTypeAdd) context.SetBlendState(kBlendAdditive);
    else if (f.blendType == kBlendTypeSubtract) context.SetBlendState(kBlendSubtractive);
    else context.SetBlendState(cache.blend[0]);
  }
  if ((core.drawParams.flags & kDrawRerecordStencil) != 0) {
    context.Writer().SetRenderState(platform::kRsStencilEnable, cache.stencilEnable);
    context.ApplyStencilFunc();
    context.ApplyStencilOps();
  }
  // The cull mode is saved for every BackFace material. A two-sided one keeps culling and returns
  // 1; otherwise culling is switched off.
  if (f.Has(kFlagBackFace)) {
    savedCullMode = cache.cullMode;
    if (f.Has(kFlagTwoSided)) twoSided = 1;
    else context.SetCullMode(platform::kCullNone);
  } else {
    context.SetCullMode(cache.cullMode);
  }
  if (f.Has(kFlagShimmer)) {
    savedWriteMask1 = cache.colorWriteMask[1];
    // Shimmer lets target 1 receive alpha only (mask 8).
    context.SetColorWriteMask(kMaskAlphaOnly, 1);
  }
  if (f.Has(kFlagZWriteMask)) {
    savedZEnable = cache.zEnable;
    savedZWrite = cache.zWriteEnable;
    // Depth testing stays on while depth writes are switched off.
    context.SetDepthState(1, 0);
    // If Shimmer has already saved target 1's mask, it is not saved again; otherwise the save
    // would capture Shimmer's mask 8 instead of the mask found.
    if (!f.Has(kFlagShimmer)) savedWriteMask1 = cache.colorWriteMask[1];
    context.SetColorWriteMask(kMaskColourOnly, 1);
  } else {
    context.ApplyDepthState();
  }
  // The material binders read this to choose between their animated overrides and their stored
  // values.
  core.animationChannel = f.animationChannel;
  if (f.Has(kFlagGlare) && params.glareSwitch != 0) {
    PixelBool(params, kPsGlareSwitch, 1);
    if (params.writer != nullptr) {
      params.writer->SetPixelShaderConstantF(kPsGlareColour, &params.glareColor.x, 1);
    }
  }
  savedDepthRange = params.depthRangeSwitch;
  if (params.glareSwitch != 0 && params.depthRangeSwitch != 0 && GlareWithCoverage(f)) {
    // Glare with alpha coverage suspends the depth range for this draw and limits target 1 to
    // colour (mask 7), using its own saved mask.
    params.depthRangeSwitch = 0;
    savedGlareMask1 = cache.colorWriteMask[1];
    context.SetColorWriteMask(kMaskColourOnly, 1);
  }
  if (params.depthRangeSwitch != 0) {
    PixelBool(params, kPsDepthRangeSwitch, 1);
    const float start = params.depthRangeStart;
    const float end = params.depthRangeEnd;
    // With start 10 and end 50 the register is {10, 50, 1.25, -0.025}, so third + fourth × z falls
    // from 1 at z 10 to 0 at z 50.
    const float range[4] = {start, end, end / (end - start), -1.0f / (end - start)};
    if (params.writer != nullptr) params.writer->SetVertexShaderConstantF(kVsDepthRange, range, 1);
  }
  for (uint32_t stage = 0; stage < 4; ++stage) {
    // Only the stages whose bit is set in filterMask are changed.
    if ((f.filterMask >> stage & 1) == 0) continue;
    const FilterCodeStates code = FilterCode(f.filterCodes[stage]);
    context.SetSamplerFilter(stage, code.minFilter, code.magFilter, code.mipFilter,
                             code.maxAnisotropy);
  }
  return twoSided;
}

void Material::RestoreRenderStates(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  RenderStateCache& cache = context.state;
  GlobalShaderParams& params = core.shaderParams;
  const MaterialRenderFlags& f = renderFlags;
  if (f.Has(kFlagAlphaTest)) {
    RecordState(context, platform::kRsAlphaTestEnable, savedAlphaTest, &cache.alphaTestEnable);
    RecordState(context, platform::kRsAlphaFunc, savedAlphaFunc, &cache.alphaFunc);
    RecordState(context, platform::kRsAlphaRef, savedAlphaRef, &cache.alphaRef);
  }
  if (keyChosen == 0 && f.Has(kFlagAlphaBlend)) context.SetBlendState(kBlendOff);
  if (f.Has(kFlagBackFace)) context.SetCullMode(savedCullMode);
  if (f.Has(kFlagShimmer)) context.SetColorWriteMask(savedWriteMask1, 1);
  if (f.Has(kFlagZWriteMask)) {
    context.SetDepthState(savedZEnable, savedZWrite);
    context.SetColorWriteMask(savedWriteMask1, 1);
  }
  if (f.Has(kFlagGlare) && params.glareSwitch != 0) PixelBool(params, kPsGlareSwitch, 0);
  // The test uses savedDepthRange, because setup may have cleared the live switch.
  if (params.glareSwitch != 0 && savedDepthRange != 0 && GlareWithCoverage(f)) {
    params.depthRangeSwitch = savedDepthRange;
    context.SetColorWriteMask(savedGlareMask1, 1);
  }
  if (params.depthRangeSwitch != 0) PixelBool(params, kPsDepthRangeSwitch, 0);
  // All four stages return to point filtering without mips, whatever filterMask set.
  for (uint32_t stage = 0; stage < 4; ++stage) {
    context.SetSamplerFilter(stage, platform::kTexFilterPoint, platform::kTexFilterPoint,
                             platform::kTexFilterNone, 1);
  }
  RestoreSortKey(core);
  // The restored key takes effect only once it is committed.
  context.CommitSortKey();
}

void Material::Apply(RenderCore& core) const {
  const ShaderProgram* program = ShaderLibrary::Instance().At(programIndex);
  // Without a program, only the binders' constants are recorded.
  if (program != nullptr) program->Bind(core);
  binders.Apply(core);
}
