/*
 * Backs the header's accessors with four static tables: render layers indexed by the sort key's
 * layer field, technique names, colour and depth target descriptions, and the order in which
 * targets are created. Accessors return references or pointers into these tables, which live for
 * the whole program. RenderLayer and the two target accessors do not check their index, so callers
 * must keep it below the matching count.
 */
#include "graphics/post/PostEffectTables.h"

#include <iterator>

#include "graphics/resource/RenderTarget.h"

namespace {

// One entry per layer number 0-29, in sort-key order. Flags combine the kLayer bits: 0x10002 on
// BlendOnly is kLayerPrologue plus kLayerBlendOnly, and 0x40 on Final is kLayerFinal.
const RenderLayerInfo kLayers[kRenderLayerCount] = {
    {"First", 0},           {"ToonMap", 0},         {"Reflect", 0x10000},
    {"Refract", 0x10000},   {"RefractBlur", 0},     {"Shadow", 0},
    {"Bg Vfx", 0x10000},    {"After0", 0x10000},    {"After1", 0x10000},
    {"After2", 0x10000},    {"After3", 0x10000},    {"Main", 0x1},
    {"Filter Bg", 0x10000}, {"Vfx Bg", 0x10000},    {"BlendOnly", 0x10002},
    {"Edge", 0},            {"No Edge", 0x10004},   {"Filter Scene", 0},
    {"HUD", 0x10000},       {"VFX Begin", 0},       {"VFX", 0x10000},
    {"VFX End", 0},         {"Main End", 0},        {"LowRez", 0x10},
    {"LowRezSmoke", 0x20},  {"Blur0", 0x8},         {"Blur1", 0},
    {"Glare", 0},           {"PostEffect", 0},      {"Final", 0x40},
};

// Positions match the Technique enum, so kTechGauss (16) reads "GaussFilter".
const char* const kTechniques[kTechniqueCount] = {
    "EdgeDetectLap", "EdgeDetectLapSub", "EdgeDetectColor", "EdgeDetectSubColor",
    "EdgeDetectRgb", "EdgeDetectSubRgb", "EdgeDetectAlpha", "EdgeDetectSubAlpha",
    "EdgeDetectQC", "EdgeDetectQCC", "Black_W", "VelocityStretch_W", "Velocity_W",
    "NonVelocity_W", "DistanceVelocity", "NineConeFilter", "GaussFilter",
    "MotionBlurStretchFilter", "MotionBlurFilter", "AddTex", "AddMultiTex", "AddLowRez",
    "LuminanceFilter", "LuminanceFilterMask", "AlphaGlareFilter", "AlphaGlareFilterMask",
    "MrtGlareFilter", "MrtGlareFilterMask", "AddMrtGlareFilter", "DofFilter", "MrtDofFilter",
    "MrtDofContrastFilter", "ContrastFilter", "ContrastFilterMask", "GradFilterBgOnly",
    "ShadowModel_W", "ShadowModelAlphaKill_W", "ProjModel_W", "ProjModelAlphaKill_W",
    "ProjModelColor_W", "LayerProjModel_W", "ProjModelAlphaOnly_W", "Decal_W", "MakeToonMap",
    "MrtTest", "ColorToDepth", "WhiteCastShadow", "WhiteCastProjShadow", "PlaneReflect",
    "PlaneRefract",
};

// Order matches the ColorTarget enum. A sizeMode of kSceneSize follows the chosen scene mode, 0
// takes the fixed width and height given, and the other modes leave width and height at 0.
const TargetInfo kColorTargets[kColorTargetCount] = {
    {"Main Scene", kTargetA8R8G8B8, kSceneSize, 0, 0},
    {"Mrt Scene", kTargetA8R8G8B8, kSceneSize, 0, 0},
    {"Tmp Scene", kTargetA8R8G8B8, kSceneSize, 0, 0},
    {"Temp Half", kTargetA8R8G8B8, 2, 0, 0},
    {"Reflect", kTargetA8R8G8B8, 3, 0, 0},
    {"Refract", kTargetA8R8G8B8, 3, 0, 0},
    {"Temp Small 0", kTargetA8R8G8B8, 3, 0, 0},
    {"Temp Small 1", kTargetA8R8G8B8, 3, 0, 0},
    {"Temp Small 2", kTargetA8R8G8B8, 3, 0, 0},
    {"Velocity 0", kTargetA8R8G8B8, 3, 0, 0},
    {"Velocity 1", kTargetA8R8G8B8, 3, 0, 0},
    {"Glare Origin", kTargetA8R8G8B8, 3, 0, 0},
    {"Glare 0", kTargetA8R8G8B8, 3, 0, 0},
    {"Glare 1", kTargetA8R8G8B8, 4, 0, 0},
    {"Glare 2", kTargetA8R8G8B8, 5, 0, 0},
    {"Glare 3", kTargetA8R8G8B8, 6, 0, 0},
    {"Flat Shadow 0", kTargetA8R8G8B8, 0, 128, 128},
    {"Flat Shadow 1", kTargetA8R8G8B8, 0, 128, 128},
    {"Flat Shadow Temp", kTargetA8R8G8B8, 0, 128, 128},
    {"BG Proj", kTargetA8R8G8B8, 0, 512, 512},
    {"BG Proj Temp", kTargetA8R8G8B8, 0, 512, 512},
    {"Chara Shadow", kTargetR32F, 0, 1280, 1280},
    {"LowRez", kTargetA8R8G8B8, 0, 640, 360},
    {"LowRez Mrt", kTargetA8R8G8B8, 0, 640, 360},
    {"LowRezSmoke", kTargetA8R8G8B8, 0, 256, 144},
    {"LowRezSmoke Temp", kTargetA8R8G8B8, 0, 256, 144},
};

// Each depth target shares the size rule of the colour targets it is created beside, e.g. Chara
// Shadow Depth is 1280 x 1280 like Chara Shadow.
const TargetInfo kDepthTargets[kDepthTargetCount] = {
    {"Main Depth", kTargetD24S8, kSceneSize, 0, 0},
    {"Small Depth", kTargetD24S8, 3, 0, 0},
    {"LowRez Depth", kTargetD24S8, 0, 640, 360},
    {"BG Proj Depth", kTargetD24S8, 0, 512, 512},
    {"Chara Shadow Depth", kTargetD24S8, 0, 1280, 1280},
};

// Tags a depth index for kOrder: D(kSmallDepth) is 101. The base of 100 stays above every colour
// index (0-25), so the two ranges cannot collide.
constexpr uint32_t D(uint32_t index) { return kDepthOrderBase + index; }

// Every colour and depth target appears exactly once, each depth target directly after the colour
// target it is sized like.
const uint32_t kOrder[] = {
    kMainScene, kMrtScene, D(kMainDepth), kTmpScene, kCharaShadow, D(kCharaShadowDepth), kBgProj,
    D(kBgProjDepth), kBgProjTemp, kFlatShadow0, kFlatShadow1, kFlatShadowTemp, kTempHalf, kReflect,
    D(kSmallDepth), kRefract, kTempSmall0, kTempSmall1, kTempSmall2, kVelocity0, kVelocity1,
    kGlareOrigin, kGlare0, kGlare1, kGlare2, kGlare3, kLowRez, kLowRezMrt, D(kLowRezDepth),
    kLowRezSmoke, kLowRezSmokeTemp,
};
// Only the count is checked, so a duplicated entry that displaces another would still compile.
static_assert(std::size(kOrder) == kColorTargetCount + kDepthTargetCount);

}  // namespace

const RenderLayerInfo& RenderLayer(uint32_t index) { return kLayers[index]; }

const char* TechniqueName(int32_t index) {
  // Out-of-range indices such as -1 or 50 yield nullptr, which callers must check before using the
  // name.
  return index >= 0 && index < static_cast<int32_t>(kTechniqueCount) ? kTechniques[index] : nullptr;
}

int32_t EdgeTechnique(int32_t edgeType) {
  static const int32_t kEdgeTechniques[10] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9};
  // Types 4-7 swap pairs relative to the technique table: type 4 gives 6 (EdgeDetectAlpha) and
  // type 6 gives 4 (EdgeDetectRgb). A type of -1 or 10 reads slot 3 and gives technique 3.
  return kEdgeTechniques[edgeType >= 0 && edgeType < 10 ? edgeType : 3];
}

const TargetInfo& ColorTargetInfo(uint32_t index) { return kColorTargets[index]; }
const TargetInfo& DepthTargetInfo(uint32_t index) { return kDepthTargets[index]; }

// Writes the entry count (31) before returning the table; an entry of 100 or more is a depth index
// plus kDepthOrderBase.
const uint32_t* TargetCreationOrder(uint32_t* count) {
  *count = static_cast<uint32_t>(std::size(kOrder));
  return kOrder;
}
