/*
 * Defines the four constant parameter tables, sized by the counts in the header, and a linear
 * lookup over each. Each lookup compares names without regard to case, and the index it returns is
 * the bit that the program parser sets in that section's mask word.
 */
#include "graphics/shader/ShaderParamNames.h"

#include "core/AsciiText.h"

namespace {

// With 10 entries, every matrix bit fits in the single kMaskMatrix word.
constexpr ShaderParamName kMatrixParams[kMatrixParamCount] = {
    {"WVP", 16},    {"VP", 16},  {"WLP_PM", 16}, {"WLPB_PM", 16}, {"WVP_Prev", 16},
    {"WIT", 16},    {"WV", 12},  {"W", 12},      {"WLP_SM", 16},  {"WLPB_SM", 16},
};

// With 22 entries, the globals fit in the one kMaskGlobal word. "SkinningEnable" and the UserFlag
// entries carry a single component.
constexpr ShaderParamName kGlobalParams[kGlobalParamCount] = {
    {"Elapsed_VS", 4},   {"Elapsed_PS", 4},   {"FadeColor", 12},    {"SkinningEnable", 1},
    {"AmbOclColor", 4},  {"ProjScale", 4},    {"LightVec0_VS", 4},  {"LightVec1_VS", 4},
    {"LightVec2_VS", 4}, {"LightVec3_VS", 4}, {"LightVec0_PS", 4},  {"LightVec1_PS", 4},
    {"LightVec2_PS", 4}, {"LightVec3_PS", 4}, {"EyePos_VS", 4},     {"EyePos_PS", 4},
    {"RimLight_VS", 4},  {"RimLight_PS", 4},  {"UserFlag0_VS", 1},  {"UserFlag1_VS", 1},
    {"UserFlag2_VS", 1}, {"UserFlag3_VS", 1},
};

// The 32 entries use bits 0-31, so Brush_VS is bit 31. All of them land in the first of the two
// kMaskVsMaterial words, since bit / 32 is 0.
constexpr ShaderParamName kVsMaterialParams[kVsMaterialParamCount] = {
    {"MatDif0_VS", 4},    {"MatDif1_VS", 4},    {"MatDif2_VS", 4},    {"MatDif3_VS", 4},
    {"MatSpc0_VS", 4},    {"MatSpc1_VS", 4},    {"MatSpc2_VS", 4},    {"MatSpc3_VS", 4},
    {"MatAmbUni_VS", 4},  {"MatAmb_VS", 12},    {"Spc_VS", 4},        {"Rim_VS", 4},
    {"SSS_VS", 4},        {"TexScrl0_VS", 4},   {"TexScrl1_VS", 4},   {"TexScrl2_VS", 4},
    {"TexScrl3_VS", 4},   {"MatCol0_VS", 4},    {"MatCol1_VS", 4},    {"MatCol2_VS", 4},
    {"MatCol3_VS", 4},    {"MatScale0_VS", 4},  {"MatScale1_VS", 4},  {"MatOffset0_VS", 4},
    {"MatOffset1_VS", 4}, {"VsFlag", 4},        {"Reflection_VS", 4}, {"Fade_VS", 4},
    {"Incd_VS", 4},       {"Grad_VS", 4},       {"GlareCol_VS", 4},   {"Brush_VS", 4},
};

// This table has no counterpart of VsFlag, which leaves 31 entries and puts Brush_PS at bit 30.
// The remaining names keep the same order as the vertex table.
constexpr ShaderParamName kPsMaterialParams[kPsMaterialParamCount] = {
    {"MatDif0_PS", 4},    {"MatDif1_PS", 4},    {"MatDif2_PS", 4},    {"MatDif3_PS", 4},
    {"MatSpc0_PS", 4},    {"MatSpc1_PS", 4},    {"MatSpc2_PS", 4},    {"MatSpc3_PS", 4},
    {"MatAmbUni_PS", 4},  {"MatAmb_PS", 12},    {"Spc_PS", 4},        {"Rim_PS", 4},
    {"SSS_PS", 4},        {"TexScrl0_PS", 4},   {"TexScrl1_PS", 4},   {"TexScrl2_PS", 4},
    {"TexScrl3_PS", 4},   {"MatCol0_PS", 4},    {"MatCol1_PS", 4},    {"MatCol2_PS", 4},
    {"MatCol3_PS", 4},    {"MatScale0_PS", 4},  {"MatScale1_PS", 4},  {"MatOffset0_PS", 4},
    {"MatOffset1_PS", 4}, {"Reflection_PS", 4}, {"Fade_PS", 4},       {"Incd_PS", 4},
    {"Grad_PS", 4},       {"GlareCol_PS", 4},   {"Brush_PS", 4},
};

// Scans front to back and returns the first match, so a duplicate name would never be reached. For
// example, "wvp" finds "WVP" at 0. A null name gives -1 before any comparison.
int32_t Find(const ShaderParamName* table, int32_t count, const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (AsciiEqualNoCase(table[i].name, name)) return i;
  }
  return -1;
}

}  // namespace

// The accessors return the raw arrays; callers bound their indexing with the matching
// k...ParamCount.
const ShaderParamName* MatrixParams() { return kMatrixParams; }
const ShaderParamName* GlobalParams() { return kGlobalParams; }
const ShaderParamName* VsMaterialParams() { return kVsMaterialParams; }
const ShaderParamName* PsMaterialParams() { return kPsMaterialParams; }

int32_t FindMatrixParam(const char* name) { return Find(kMatrixParams, kMatrixParamCount, name); }
int32_t FindGlobalParam(const char* name) { return Find(kGlobalParams, kGlobalParamCount, name); }
int32_t FindVsMaterialParam(const char* name) {
  return Find(kVsMaterialParams, kVsMaterialParamCount, name);
}
int32_t FindPsMaterialParam(const char* name) {
  return Find(kPsMaterialParams, kPsMaterialParamCount, name);
}
