/*
 * Holds the fixed tables of material parameters and render-flag names, with the lookups over them.
 * Parameters are found by case-insensitive name, and each starts at its integer default times its
 * scale. Render flags are found the same way. Apply turns one stored four-byte record into bits
 * and fields of MaterialRenderFlags, choosing what to do by the row of the flag table the record
 * names. FilterCode maps a stored texture-filter code to sampler states. The tables must keep the
 * order that the header's ids and the row constants below assume.
 */
#include "graphics/material/MaterialParams.h"

#include <cstring>

#include "core/AsciiText.h"

namespace {

// Rows are in id order and must match MaterialParamId; for example, row 13 is RimCoeff and row 43
// is MatScale0X. Each row gives the name, the integer min and max, the default and the scale.
const MaterialParamInfo kParams[kMaterialParamCount] = {
    {"MatDifR", 0, 100, 100, 0.01f},
    {"MatDifG", 0, 100, 100, 0.01f},
    {"MatDifB", 0, 100, 100, 0.01f},
    {"MatDifScale", 0, 1000, 100, 0.01f},
    {"MatSpcR", 0, 100, 100, 0.01f},
    {"MatSpcG", 0, 100, 100, 0.01f},
    {"MatSpcB", 0, 100, 100, 0.01f},
    {"MatAmbR", 0, 100, 100, 0.01f},
    {"MatAmbG", 0, 100, 100, 0.01f},
    {"MatAmbB", 0, 100, 100, 0.01f},
    {"MatAmbScale", 0, 1000, 100, 0.01f},
    {"SpcCoeff", 0, 10000, 100, 0.01f},
    {"SpcPower", 0, 128, 8, 1.0f},
    {"RimCoeff", -1000, 1000, 0, 0.01f},
    {"RimPower", 0, 128, 8, 1.0f},
    {"SssR", 0, 100, 100, 0.01f},
    {"SssG", 0, 100, 50, 0.01f},
    {"SssB", 0, 100, 50, 0.01f},
    {"SssA", 0, 100, 50, 0.01f},
    {"TexScrl0U", -1000, 1000, 0, 0.01f},
    {"TexScrl0V", -1000, 1000, 0, 0.01f},
    {"TexScrl1U", -1000, 1000, 0, 0.01f},
    {"TexScrl1V", -1000, 1000, 0, 0.01f},
    {"TexScrl2U", -1000, 1000, 0, 0.01f},
    {"TexScrl2V", -1000, 1000, 0, 0.01f},
    {"TexScrl3U", -1000, 1000, 0, 0.01f},
    {"TexScrl3V", -1000, 1000, 0, 0.01f},
    {"MatCol0R", 0, 100, 100, 0.01f},
    {"MatCol0G", 0, 100, 100, 0.01f},
    {"MatCol0B", 0, 100, 100, 0.01f},
    {"MatCol0A", 0, 100, 100, 0.01f},
    {"MatCol1R", 0, 100, 100, 0.01f},
    {"MatCol1G", 0, 100, 100, 0.01f},
    {"MatCol1B", 0, 100, 100, 0.01f},
    {"MatCol1A", 0, 100, 100, 0.01f},
    {"MatCol2R", 0, 100, 100, 0.01f},
    {"MatCol2G", 0, 100, 100, 0.01f},
    {"MatCol2B", 0, 100, 100, 0.01f},
    {"MatCol2A", 0, 100, 100, 0.01f},
    {"MatCol3R", 0, 100, 100, 0.01f},
    {"MatCol3G", 0, 100, 100, 0.01f},
    {"MatCol3B", 0, 100, 100, 0.01f},
    {"MatCol3A", 0, 100, 100, 0.01f},
    {"MatScale0X", -100000, 100000, 1000, 0.001f},
    {"MatScale0Y", -100000, 100000, 1000, 0.001f},
    {"MatScale0Z", -100000, 100000, 1000, 0.001f},
    {"MatScale0W", -100000, 100000, 1000, 0.001f},
    {"MatScale1X", -100000, 100000, 1000, 0.001f},
    {"MatScale1Y", -100000, 100000, 1000, 0.001f},
    {"MatScale1Z", -100000, 100000, 1000, 0.001f},
    {"MatScale1W", -100000, 100000, 1000, 0.001f},
    {"MatOffset0X", -100000, 100000, 0, 0.001f},
    {"MatOffset0Y", -100000, 100000, 0, 0.001f},
    {"MatOffset0Z", -100000, 100000, 0, 0.001f},
    {"MatOffset0W", -100000, 100000, 0, 0.001f},
    {"MatOffset1X", -100000, 100000, 0, 0.001f},
    {"MatOffset1Y", -100000, 100000, 0, 0.001f},
    {"MatOffset1Z", -100000, 100000, 0, 0.001f},
    {"MatOffset1W", -100000, 100000, 0, 0.001f},
    {"VsFlag0", 0, 1, 0, 1.0f},
    {"VsFlag1", 0, 1, 0, 1.0f},
    {"VsFlag2", 0, 1, 0, 1.0f},
    {"VsFlag3", 0, 1, 0, 1.0f},
    {"ReflectCoeff", 0, 100, 100, 0.01f},
    {"ReflectFresnelBias", 0, 100, 0, 0.01f},
    {"ReflectFresnelCoeff", 0, 1000, 100, 0.01f},
    {"FadeInit", -200, 200, 0, 0.01f},
    {"FadeSpeed", -500, 500, 0, 0.01f},
    {"IncidencePower", 1, 128, 8, 1.0f},
    {"IncidenceAlphaBias", 0, 100, 100, 0.01f},
    {"IncidenceAlphaPower", 1, 128, 8, 1.0f},
    {"GradientInit", -200, 200, 0, 0.01f},
    {"GradientSpeed", -500, 500, 0, 0.01f},
    {"GlareColR", 0, 10000, 100, 0.01f},
    {"GlareColG", 0, 10000, 100, 0.01f},
    {"GlareColB", 0, 10000, 100, 0.01f},
    {"GlareColA", 0, 10000, 100, 0.01f},
    {"BrushA", -10000, 10000, 600, 0.01f},
    {"BrushB", -10000, 10000, 300, 0.01f},
    {"BrushC", -10000, 10000, 600, 0.01f},
    {"BrushD", -10000, 10000, 300, 0.01f},
};

// Apply dispatches on the row index, and kFlagOfRow and the kRow constants index these same rows,
// so reordering this table means changing all three.
const char* const kRenderFlags[kRenderFlagNameCount] = {
    "BackFace",       "TwoSidedRender", "AlphaTest",      "AlphaBlend",     "AlphaBlendType",
    "ZWriteMask",     "Glare",          "NoEdge",         "Shimmer",        "Blur",
    "LowRez",         "LowRezSmoke",    "AlphaSortMask",  "TextureFilter0", "TextureFilter1",
    "TextureFilter2", "TextureFilter3", "AnimationChannel",
};

// The flag bit of the table rows that just switch one flag on or off (0 for the others).
constexpr uint16_t kFlagOfRow[kRenderFlagNameCount] = {
    kFlagBackFace, kFlagTwoSided, 0, kFlagAlphaBlend, 0, kFlagZWriteMask, kFlagGlare,
    kFlagNoEdge, kFlagShimmer, kFlagBlur, kFlagLowRez, kFlagLowRezSmoke, kFlagAlphaSortMask,
    0, 0, 0, 0, 0,
};

// These are the rows that need more than a bit toggle: AlphaTest is row 2, AlphaBlendType row 4,
// TextureFilter0 row 13 (followed by stages 1-3 in rows 14-16) and AnimationChannel row 17.
constexpr int32_t kRowAlphaTest = 2;
constexpr int32_t kRowBlendType = 4;
constexpr int32_t kRowFilter0 = 13;
constexpr int32_t kRowAnimationChannel = 17;

}  // namespace

// There is no range check, so the caller must pass an id from 0 to 80.
const MaterialParamInfo& MaterialParam(int32_t id) { return kParams[id]; }

// Linear scan over the 81 rows. A null name gives -1 without scanning.
int32_t FindMaterialParam(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMaterialParamCount; ++i) {
    if (AsciiEqualNoCase(name, kParams[i].name)) return i;
  }
  return -1;
}

// There is no range check here either. Example: MatScale0X gives 1000 x 0.001 = 1.0, SpcPower
// gives 8 x 1.0 = 8, and RimCoeff gives 0 x 0.01 = 0.
float MaterialParamStart(int32_t id) {
  return static_cast<float>(kParams[id].defaultValue) * kParams[id].scale;
}

// Same linear scan as FindMaterialParam, over the 18 flag names.
int32_t FindRenderFlag(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kRenderFlagNameCount; ++i) {
    if (AsciiEqualNoCase(name, kRenderFlags[i])) return i;
  }
  return -1;
}

// An index outside 0-17 gives null instead of reading past the table.
const char* RenderFlagName(int32_t index) {
  return index >= 0 && index < kRenderFlagNameCount ? kRenderFlags[index] : nullptr;
}

// An index outside the table leaves the flags untouched.
void MaterialRenderFlags::Apply(int32_t flagIndex, const uint8_t value[4]) {
  if (flagIndex < 0 || flagIndex >= kRenderFlagNameCount) return;
  // The record counts as "on" if any of its four bytes is nonzero.
  const bool nonZero = (value[0] | value[1] | value[2] | value[3]) != 0;
  // Toggle rows set their bit when the record is on and clear it otherwise. For example, Glare
  // (row 6) with bytes 0,0,0,0 clears 0x0040.
  if (kFlagOfRow[flagIndex] != 0) {
    flags = nonZero ? flags | kFlagOfRow[flagIndex] : flags & ~kFlagOfRow[flagIndex];
  } else if (flagIndex == kRowAlphaTest) {
    // AlphaTest is switched on whatever the bytes hold, and only the first byte is kept, as the
    // reference value.
    flags |= kFlagAlphaTest;
    alphaRef = value[0];
  } else if (flagIndex == kRowBlendType) {
    // Only the first byte is used; the header names 0, 1 and 2 as alpha, add and subtract.
    blendType = value[0];
  } else if (flagIndex == kRowAnimationChannel) {
    // The four bytes are copied as stored into the 32-bit field, so they are read in host byte
    // order.
    std::memcpy(&animationChannel, value, 4);
  } else {
    // Only rows 13-16 reach this branch, so stage is 0-3. For example, TextureFilter2 is row 15,
    // which gives stage 2, mask bit 0x04 and a code in filterCodes[2].
    const int32_t stage = flagIndex - kRowFilter0;
    filterMask |= static_cast<uint8_t>(1u << stage);
    filterCodes[stage] = value[0];
  }
}

// Codes 1-4 give anisotropic min and linear mag and mip filtering, with max anisotropy 1 << code,
// so code 3 gives 8. Code 0 and codes above 4 give point min, linear mag, mip 0 and anisotropy 1.
FilterCodeStates FilterCode(uint8_t code) {
  constexpr uint32_t kPoint = 1, kLinear = 2, kAnisotropic = 3;
  if (code == 0 || code > 4) return {kPoint, kLinear, 0, 1};
  return {kAnisotropic, kLinear, kLinear, 1u << code};
}
