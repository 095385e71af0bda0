#pragma once
// The names a material record may set: the 81 material parameters (their integer range, default
// and scale; a parameter starts at default x scale in its binder) and the 18 render flags, and the
// render flags every material carries.
#include <cstdint>

struct MaterialParamInfo {
  const char* name;
  int32_t min;
  int32_t max;
  int32_t defaultValue;
  float scale;
};

constexpr int32_t kMaterialParamCount = 81;
constexpr int32_t kRenderFlagNameCount = 18;

// Ids of the parameters that other code names directly.
enum MaterialParamId : int32_t {
  kParamMatDifR = 0,
  kParamMatSpcR = 4,
  kParamMatAmbR = 7,
  kParamSpcCoeff = 11,
  kParamRimCoeff = 13,
  kParamSssR = 15,
  kParamTexScrl0U = 19,
  kParamMatCol0R = 27,
  kParamMatScale0X = 43,
  kParamMatOffset0X = 51,
  kParamVsFlag0 = 59,
  kParamReflectCoeff = 63,
  kParamFadeInit = 66,
  kParamIncidencePower = 68,
  kParamGradientInit = 71,
  kParamGlareColR = 73,
  kParamBrushA = 77,
};

const MaterialParamInfo& MaterialParam(int32_t id);  // id 0-80
// Case-insensitive, first match; -1 when absent.
int32_t FindMaterialParam(const char* name);
// default x scale of a parameter.
float MaterialParamStart(int32_t id);

// Render flags of a material.
constexpr uint16_t kFlagBackFace = 0x0001;
constexpr uint16_t kFlagTwoSided = 0x0002;
constexpr uint16_t kFlagAlphaTest = 0x0004;
constexpr uint16_t kFlagAlphaBlend = 0x0008;
constexpr uint16_t kFlagZWriteMask = 0x0020;
constexpr uint16_t kFlagGlare = 0x0040;
constexpr uint16_t kFlagNoEdge = 0x0080;
constexpr uint16_t kFlagShimmer = 0x0100;
constexpr uint16_t kFlagBlur = 0x0200;
constexpr uint16_t kFlagLowRez = 0x0400;
constexpr uint16_t kFlagLowRezSmoke = 0x0800;
constexpr uint16_t kFlagAlphaSortMask = 0x1000;

// Blend types.
constexpr uint8_t kBlendTypeAlpha = 0;
constexpr uint8_t kBlendTypeAdd = 1;
constexpr uint8_t kBlendTypeSubtract = 2;

struct MaterialRenderFlags {
  uint16_t flags = 0;
  uint8_t alphaRef = 0;
  uint8_t blendType = 0;
  uint8_t filterMask = 0;  // bit i: sampler stage i takes filterCodes[i]
  uint8_t filterCodes[4] = {};
  int32_t animationChannel = 0;  // bits 0-3 MatCol0-3, bits 16-19 TexScrl0-3 animated

  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  // Applies one render-flag record by its table position: value is the four bytes as stored.
  void Apply(int32_t flagIndex, const uint8_t value[4]);
};

// Case-insensitive, first match; -1 when absent.
int32_t FindRenderFlag(const char* name);
const char* RenderFlagName(int32_t index);

// What a texture-filter code asks of a sampler stage.
struct FilterCodeStates {
  uint32_t minFilter, magFilter, mipFilter, maxAnisotropy;
};
// Codes 0-4; a code above 4 (undefined) reads as code 0.
FilterCodeStates FilterCode(uint8_t code);
