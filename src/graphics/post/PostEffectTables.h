#pragma once
// The three tables the post-effect chain shares with the rest of the renderer: the 30 render
// layers of the sort key with their role flags, the 50 post-effect technique names, and the 31
// named render targets with their formats and size rules.
#include <cstdint>

constexpr uint32_t kRenderLayerCount = 30;
constexpr uint32_t kTechniqueCount = 50;
constexpr uint32_t kColorTargetCount = 26;
constexpr uint32_t kDepthTargetCount = 5;

// Layer flags.
constexpr uint32_t kLayerMain = 0x1;
constexpr uint32_t kLayerBlendOnly = 0x2;
constexpr uint32_t kLayerNoEdge = 0x4;
constexpr uint32_t kLayerBlur = 0x8;
constexpr uint32_t kLayerLowRez = 0x10;
constexpr uint32_t kLayerLowRezSmoke = 0x20;
constexpr uint32_t kLayerFinal = 0x40;
constexpr uint32_t kLayerPrologue = 0x10000;

struct RenderLayerInfo {
  const char* name;
  uint32_t flags;
};
const RenderLayerInfo& RenderLayer(uint32_t index);

// Layers by number that the passes name.
enum RenderLayerIndex : uint32_t {
  kLayerIndexReflect = 2, kLayerIndexRefract = 3, kLayerIndexRefractBlur = 4,
  kLayerIndexShadow = 5, kLayerIndexMainLayer = 11, kLayerIndexFilterBg = 12,
  kLayerIndexBlendOnly = 14, kLayerIndexEdge = 15, kLayerIndexNoEdge = 16,
  kLayerIndexFilterScene = 17, kLayerIndexHud = 18, kLayerIndexLowRez = 23,
  kLayerIndexLowRezSmoke = 24, kLayerIndexBlur0 = 25, kLayerIndexBlur1 = 26,
  kLayerIndexGlare = 27, kLayerIndexPostEffect = 28, kLayerIndexFinal = 29,
};

// Techniques by number.
enum Technique : int32_t {
  kTechEdgeDetectLap = 0, kTechNineCone = 15, kTechGauss = 16, kTechMotionBlurStretch = 17,
  kTechMotionBlur = 18, kTechAddTex = 19, kTechAddMultiTex = 20, kTechAddLowRez = 21,
  kTechAddMrtGlare = 28, kTechDof = 29, kTechMrtDof = 30, kTechMrtDofContrast = 31,
  kTechContrast = 32, kTechContrastMask = 33, kTechGradBgOnly = 34, kTechShadowModel = 35,
  kTechShadowModelAlphaKill = 36, kTechProjModel = 37, kTechBlack = 10,
  kTechVelocityStretch = 11, kTechVelocity = 12, kTechNonVelocity = 13,
  kTechDistanceVelocity = 14, kTechColorToDepth = 45, kTechWhiteCastShadow = 46,
  kTechLayerProjModel = 40, kTechProjModelAlphaOnly = 41,
};
const char* TechniqueName(int32_t index);
// The edge-detection technique of an edge type 0-9 (the technique table keeps another order);
// any other type draws as type 3.
int32_t EdgeTechnique(int32_t edgeType);

struct TargetInfo {
  const char* name;
  uint32_t format;
  int32_t sizeMode;  // kSceneSize: the chosen scene mode
  uint32_t width;
  uint32_t height;
};
constexpr int32_t kSceneSize = 100;
const TargetInfo& ColorTargetInfo(uint32_t index);
const TargetInfo& DepthTargetInfo(uint32_t index);

// Colour and depth targets by number.
enum ColorTarget : uint32_t {
  kMainScene = 0, kMrtScene, kTmpScene, kTempHalf, kReflect, kRefract, kTempSmall0, kTempSmall1,
  kTempSmall2, kVelocity0, kVelocity1, kGlareOrigin, kGlare0, kGlare1, kGlare2, kGlare3,
  kFlatShadow0, kFlatShadow1, kFlatShadowTemp, kBgProj, kBgProjTemp, kCharaShadow, kLowRez,
  kLowRezMrt, kLowRezSmoke, kLowRezSmokeTemp,
};
enum DepthTarget : uint32_t {
  kMainDepth = 0, kSmallDepth, kLowRezDepth, kBgProjDepth, kCharaShadowDepth,
};

// The creation order: colour index, or depth index + 100.
constexpr uint32_t kDepthOrderBase = 100;
const uint32_t* TargetCreationOrder(uint32_t* count);
