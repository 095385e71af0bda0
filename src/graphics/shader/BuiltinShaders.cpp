/*
 * Assembles the built-in vertex and pixel shaders from GLSL fragments and registers them in shader
 * tables under their names. Each BuiltinShader lists parts that BuiltinShaderText joins in order,
 * so helper code and attribute declarations have to come before the main that uses them.
 * AddBuiltin wraps the joined text in a platform blob for its stage and adds it to the table.
 * kProgramLines then names programs by pairing a vertex shader and a pixel shader from these
 * tables, followed by /MtxP and /GblP sections.
 */
#include "graphics/shader/BuiltinShaders.h"

#include <string>
#include <vector>

#include "graphics/shader/ShaderTable.h"

// Comes first in every vertex shader, since each main calls ProjectPosition, TransformWvp or
// FixProjectionBy. FixProjectionBy scales xy by clip.w x (1/d): with d = 10 and clip.w = 20, xy
// doubles, and amount blends from the plain result (0) to the scaled one (1). SafeNormalize
// returns (0, 0, 1) for a vector of squared length 1e-12 or less.
const char kGlslVertexCommon[] = R"(
// c0-c3: world x view x projection, transposed (one row per clip coordinate).
vec4 TransformWvp(vec4 p) {
  return vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
}
// The fixed projection (b2): c51 = (1/d, 1/d, 0, amount) with d the view depth of the reference
// point; every vertex takes the perspective of depth d, so a model keeps its size.
vec4 FixProjectionBy(vec4 clip, float amount) {
  vec2 fixedXy = clip.xy * clip.w * c[51].xy;
  return vec4(mix(clip.xy, fixedXy, amount), clip.zw);
}
vec4 FixProjection(vec4 clip) {
  return b[2] ? FixProjectionBy(clip, c[51].w) : clip;
}
vec4 ProjectPosition(vec4 p) { return FixProjection(TransformWvp(p)); }
vec3 SafeNormalize(vec3 v) {
  float length2 = dot(v, v);
  return length2 > 1e-12 ? v * inversesqrt(length2) : vec3(0.0, 0.0, 1.0);
}
)";

// Needs kGlslVertexCommon's b and c ahead of it. Bones are clamped to 0-23, so the registers read
// span c104 to c104 + 3 x 23 + 2 = c175. The fourth weight is 1 minus the other three: weights
// 0.5, 0.3 and 0.1 give 0.1. SkinNormal passes w = 0, so bone translation does not move normals.
const char kGlslSkinning[] = R"(
layout(location = VX_BLENDWEIGHT) in vec3 inBlendWeight;
layout(location = VX_BLENDINDICES) in vec4 inBlendIndices;
// b0: skinning on. Bone j's matrix is c104 + 3j: three rows of its transpose.
vec3 SkinBone(float bone, vec4 v) {
  int r = 104 + 3 * clamp(int(bone), 0, 23);
  return vec3(dot(v, c[r]), dot(v, c[r + 1]), dot(v, c[r + 2]));
}
vec3 Skin(vec4 v) {
  vec4 w = vec4(inBlendWeight, 1.0 - inBlendWeight.x - inBlendWeight.y - inBlendWeight.z);
  return w.x * SkinBone(inBlendIndices.x, v) + w.y * SkinBone(inBlendIndices.y, v) +
         w.z * SkinBone(inBlendIndices.z, v) + w.w * SkinBone(inBlendIndices.w, v);
}
vec4 SkinPosition(vec4 p) { return b[0] ? vec4(Skin(vec4(p.xyz, 1.0)), 1.0) : p; }
vec3 SkinNormal(vec3 n) { return b[0] ? Skin(vec4(n, 0.0)) : n; }
)";

namespace {

// Each attribute line is a separate part, so a shader declares only the inputs its main reads. The
// blend inputs come from kGlslSkinning instead.
const char kInPosition[] = "layout(location = VX_POSITION) in vec4 inPosition;\n";
const char kInNormal[] = "layout(location = VX_NORMAL) in vec3 inNormal;\n";
const char kInColor[] = "layout(location = VX_COLOR0) in vec4 inColor0;\n";
const char kInTex[] = "layout(location = VX_TEXCOORD0) in vec2 inTex0;\n";
const char kInTangent[] = "layout(location = VX_TANGENT) in vec3 inTangent;\n";

// One directional light (c64: direction to light 0 in object space) over texture 0.
const char kSimpleDifMain[] = R"(
out float vDiffuse;
out vec2 vTex0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vDiffuse = max(dot(SafeNormalize(inNormal), c[64].xyz), 0.0);
  vTex0 = inTex0;
}
)";

// Same lighting as kSimpleDifMain on the skinned position and normal. With b[0] false,
// SkinPosition and SkinNormal pass both through unchanged.
const char kSimpleDifSkinnedMain[] = R"(
out float vDiffuse;
out vec2 vTex0;
void main() {
  gl_Position = ProjectPosition(SkinPosition(inPosition));
  vDiffuse = max(dot(SafeNormalize(SkinNormal(inNormal)), c[64].xyz), 0.0);
  vTex0 = inTex0;
}
)";

// The view-to-normal term as grey: c76 is the eye in object space.
const char kVdotNMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vec3 toEye = SafeNormalize(c[76].xyz - inPosition.xyz);
  float term = clamp(dot(toEye, SafeNormalize(inNormal)), 0.0, 1.0);
  vColor0 = vec4(term, term, term, 1.0);
}
)";

// The eye direction is taken from the skinned position p, so the term follows the posed mesh
// rather than the bind pose.
const char kVdotNSkinnedMain[] = R"(
out vec4 vColor0;
void main() {
  vec4 p = SkinPosition(inPosition);
  gl_Position = ProjectPosition(p);
  vec3 toEye = SafeNormalize(c[76].xyz - p.xyz);
  float term = clamp(dot(toEye, SafeNormalize(SkinNormal(inNormal))), 0.0, 1.0);
  vColor0 = vec4(term, term, term, 1.0);
}
)";

const char kPositionMain[] = R"(
void main() { gl_Position = ProjectPosition(inPosition); }
)";

// Depth (z / w) as grey.
const char kDepthMain[] = R"(
out vec4 vColor0;
void main() {
  vec4 clip = ProjectPosition(inPosition);
  gl_Position = clip;
  float depth = clip.w != 0.0 ? clip.z / clip.w : 0.0;
  vColor0 = vec4(depth, depth, depth, 1.0);
}
)";

const char kVertexColorMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = inColor0;
}
)";

// Vertex alpha goes into all three colour channels with alpha forced to 1, so a fully transparent
// vertex shows black.
const char kVertexAlphaMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = vec4(inColor0.aaa, 1.0);
}
)";

// Normal, tangent and binormal as colour, from [-1, 1] to [0, 1].
const char kNormalMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = vec4(SafeNormalize(inNormal) * 0.5 + 0.5, 1.0);
}
)";

const char kTangentMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = vec4(SafeNormalize(inTangent) * 0.5 + 0.5, 1.0);
}
)";

// The binormal is computed as cross(normal, tangent): normal (0, 0, 1) with tangent (1, 0, 0)
// gives (0, 1, 0), shown as (0.5, 1, 0.5).
const char kBinormalMain[] = R"(
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = vec4(SafeNormalize(cross(inNormal, inTangent)) * 0.5 + 0.5, 1.0);
}
)";

// Shared by every Sampler program in kProgramLines; it passes on only the texture coordinate.
const char kDecalMain[] = R"(
out vec2 vTex0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vTex0 = inTex0;
}
)";

const char kDecalColorMain[] = R"(
out vec4 vColor0;
out vec2 vTex0;
void main() {
  gl_Position = ProjectPosition(inPosition);
  vColor0 = inColor0;
  vTex0 = inTex0;
}
)";

// Positions already in clip space: no matrix.
const char kScreenDecalColorMain[] = R"(
out vec4 vColor0;
out vec2 vTex0;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vColor0 = inColor0;
  vTex0 = inTex0;
}
)";

// DecalColor with the fixed projection of c51 whatever b2 says.
const char kDecalColorFixMain[] = R"(
out vec4 vColor0;
out vec2 vTex0;
void main() {
  gl_Position = FixProjectionBy(TransformWvp(inPosition), c[51].w);
  vColor0 = inColor0;
  vTex0 = inTex0;
}
)";

const char* const kCommon = kGlslVertexCommon;

// Parts are joined with no separator, so each fragment ends or begins with a newline. Row order
// and count are fixed by VertexShaderTable::kBuiltinCount.
const BuiltinShader kVertexShaders[VertexShaderTable::kBuiltinCount] = {
    {"SimpleDif_VS", {kCommon, kInPosition, kInNormal, kInTex, kSimpleDifMain}},
    {"SimpleDif_W_VS",
     {kCommon, kGlslSkinning, kInPosition, kInNormal, kInTex, kSimpleDifSkinnedMain}},
    {"VdotN_VS", {kCommon, kInPosition, kInNormal, kVdotNMain}},
    {"VdotN_W_VS", {kCommon, kGlslSkinning, kInPosition, kInNormal, kVdotNSkinnedMain}},
    {"Position_VS", {kCommon, kInPosition, kPositionMain}},
    {"Depth_VS", {kCommon, kInPosition, kDepthMain}},
    {"VertexColor_VS", {kCommon, kInPosition, kInColor, kVertexColorMain}},
    {"VertexAlpha_VS", {kCommon, kInPosition, kInColor, kVertexAlphaMain}},
    {"Normal_VS", {kCommon, kInPosition, kInNormal, kNormalMain}},
    {"Tangent_VS", {kCommon, kInPosition, kInTangent, kTangentMain}},
    {"Binormal_VS", {kCommon, kInPosition, kInNormal, kInTangent, kBinormalMain}},
    {"Decal_VS", {kCommon, kInPosition, kInTex, kDecalMain}},
    {"DecalColor_VS", {kCommon, kInPosition, kInColor, kInTex, kDecalColorMain}},
    {"ScreenDecalColor_VS", {kCommon, kInPosition, kInColor, kInTex, kScreenDecalColorMain}},
    {"DecalColorFix_VS", {kCommon, kInPosition, kInColor, kInTex, kDecalColorFixMain}},
};

// Only the colour is scaled by vDiffuse; the texture's alpha passes through unchanged.
const char kSimpleDifPixel[] = R"(
uniform sampler2D s0;
in float vDiffuse;
in vec2 vTex0;
void main() {
  vec4 t = texture(s0, vTex0);
  oC0 = vec4(t.rgb * vDiffuse, t.a);
}
)";
const char kColorPixel[] = "in vec4 vColor0;\nvoid main() { oC0 = vColor0; }\n";
// Used by both DecalColor_PS and ScreenDecalColor_PS, which differ only in name.
const char kDecalColorPixel[] = R"(
uniform sampler2D s0;
in vec4 vColor0;
in vec2 vTex0;
void main() { oC0 = vColor0 * texture(s0, vTex0); }
)";

// The sampler family: one sampler (SAMPLER), whole or one channel as grey (RESULT).
const char kSampler0[] = "uniform sampler2D s0;\n#define SAMPLER s0\n";
const char kSampler1[] = "uniform sampler2D s1;\n#define SAMPLER s1\n";
const char kSampler2[] = "uniform sampler2D s2;\n#define SAMPLER s2\n";
const char kSampler3[] = "uniform sampler2D s3;\n#define SAMPLER s3\n";
// RESULT is expanded inside kSamplerMain, where t is the sampled texel, so a sampler part and a
// RESULT part must both precede it.
const char kWhole[] = "#define RESULT t\n";
const char kAlpha[] = "#define RESULT vec4(t.aaa, 1.0)\n";
const char kRed[] = "#define RESULT vec4(t.rrr, 1.0)\n";
const char kGreen[] = "#define RESULT vec4(t.ggg, 1.0)\n";
const char kBlue[] = "#define RESULT vec4(t.bbb, 1.0)\n";
// For example, kSampler2 + kRed + this samples s2 and writes (r, r, r, 1).
const char kSamplerMain[] = R"(
in vec2 vTex0;
void main() {
  vec4 t = texture(SAMPLER, vTex0);
  oC0 = RESULT;
}
)";

// These names are the ones the kProgramLines rows use, so a rename has to be made in both places.
const BuiltinShader kPixelShaders[PixelShaderTable::kBuiltinCount] = {
    {"SimpleDif_PS", {kSimpleDifPixel}},
    {"White_PS", {"void main() { oC0 = vec4(1.0, 1.0, 1.0, 1.0); }\n"}},
    {"Black_PS", {"void main() { oC0 = vec4(0.0, 0.0, 0.0, 1.0); }\n"}},
    {"Red_PS", {"void main() { oC0 = vec4(1.0, 0.0, 0.0, 1.0); }\n"}},
    {"Green_PS", {"void main() { oC0 = vec4(0.0, 1.0, 0.0, 1.0); }\n"}},
    {"Blue_PS", {"void main() { oC0 = vec4(0.0, 0.0, 1.0, 1.0); }\n"}},
    {"Color_PS", {kColorPixel}},
    {"Sampler0_PS", {kSampler0, kWhole, kSamplerMain}},
    {"Sampler1_PS", {kSampler1, kWhole, kSamplerMain}},
    {"Sampler2_PS", {kSampler2, kWhole, kSamplerMain}},
    {"Sampler3_PS", {kSampler3, kWhole, kSamplerMain}},
    {"SamplerAlpha0_PS", {kSampler0, kAlpha, kSamplerMain}},
    {"SamplerAlpha1_PS", {kSampler1, kAlpha, kSamplerMain}},
    {"SamplerAlpha2_PS", {kSampler2, kAlpha, kSamplerMain}},
    {"SamplerAlpha3_PS", {kSampler3, kAlpha, kSamplerMain}},
    {"SamplerRed0_PS", {kSampler0, kRed, kSamplerMain}},
    {"SamplerRed1_PS", {kSampler1, kRed, kSamplerMain}},
    {"SamplerRed2_PS", {kSampler2, kRed, kSamplerMain}},
    {"SamplerRed3_PS", {kSampler3, kRed, kSamplerMain}},
    {"SamplerGreen0_PS", {kSampler0, kGreen, kSamplerMain}},
    {"SamplerGreen1_PS", {kSampler1, kGreen, kSamplerMain}},
    {"SamplerGreen2_PS", {kSampler2, kGreen, kSamplerMain}},
    {"SamplerGreen3_PS", {kSampler3, kGreen, kSamplerMain}},
    {"SamplerBlue0_PS", {kSampler0, kBlue, kSamplerMain}},
    {"SamplerBlue1_PS", {kSampler1, kBlue, kSamplerMain}},
    {"SamplerBlue2_PS", {kSampler2, kBlue, kSamplerMain}},
    {"SamplerBlue3_PS", {kSampler3, kBlue, kSamplerMain}},
    {"DecalColor_PS", {kDecalColorPixel}},
    {"ScreenDecalColor_PS", {kDecalColorPixel}},
};

// Name, vertex shader and pixel shader separated by tabs, then the sections.
constexpr const char* kProgramLines[38] = {
    "SimpleDif\tSimpleDif_VS\tSimpleDif_PS\t/MtxP WVP\t/GblP LightVec0_VS ProjScale",
    "SimpleDif_W\tSimpleDif_W_VS\tSimpleDif_PS\t/MtxP WVP\t/GblP LightVec0_VS ProjScale "
    "SkinningEnable",
    "VdotN\tVdotN_VS\tColor_PS\t/MtxP WV WVP\t/GblP EyePos_VS ProjScale",
    "VdotN_W\tVdotN_W_VS\tColor_PS\t/MtxP WV WVP\t/GblP EyePos_VS ProjScale SkinningEnable",
    "White\tPosition_VS\tWhite_PS\t/MtxP WVP\t/GblP ProjScale",
    "Black\tPosition_VS\tBlack_PS\t/MtxP WVP\t/GblP ProjScale",
    "Red\tPosition_VS\tRed_PS\t/MtxP WVP\t/GblP ProjScale",
    "Green\tPosition_VS\tGreen_PS\t/MtxP WVP\t/GblP ProjScale",
    "Blue\tPosition_VS\tBlue_PS\t/MtxP WVP\t/GblP ProjScale",
    "Depth\tDepth_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "VertexColor\tVertexColor_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "VertexAlpha\tVertexAlpha_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "Normal\tNormal_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "Tangent\tTangent_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "Binormal\tBinormal_VS\tColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "Sampler0\tDecal_VS\tSampler0_PS\t/MtxP WVP\t/GblP ProjScale",
    "Sampler1\tDecal_VS\tSampler1_PS\t/MtxP WVP\t/GblP ProjScale",
    "Sampler2\tDecal_VS\tSampler2_PS\t/MtxP WVP\t/GblP ProjScale",
    "Sampler3\tDecal_VS\tSampler3_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerAlpha0\tDecal_VS\tSamplerAlpha0_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerAlpha1\tDecal_VS\tSamplerAlpha1_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerAlpha2\tDecal_VS\tSamplerAlpha2_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerAlpha3\tDecal_VS\tSamplerAlpha3_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerRed0\tDecal_VS\tSamplerRed0_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerRed1\tDecal_VS\tSamplerRed1_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerRed2\tDecal_VS\tSamplerRed2_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerRed3\tDecal_VS\tSamplerRed3_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerGreen0\tDecal_VS\tSamplerGreen0_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerGreen1\tDecal_VS\tSamplerGreen1_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerGreen2\tDecal_VS\tSamplerGreen2_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerGreen3\tDecal_VS\tSamplerGreen3_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerBlue0\tDecal_VS\tSamplerBlue0_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerBlue1\tDecal_VS\tSamplerBlue1_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerBlue2\tDecal_VS\tSamplerBlue2_PS\t/MtxP WVP\t/GblP ProjScale",
    "SamplerBlue3\tDecal_VS\tSamplerBlue3_PS\t/MtxP WVP\t/GblP ProjScale",
    "DecalColor\tDecalColor_VS\tDecalColor_PS\t/MtxP WVP\t/GblP ProjScale",
    "ScreenDecalColor\tScreenDecalColor_VS\tScreenDecalColor_PS",
    "DecalColorFix\tDecalColorFix_VS\tDecalColor_PS\t/MtxP WVP\t/GblP ProjScale",
};

// The blob lives only for this call, so the table cannot keep a pointer into it. The name is
// passed through unchanged.
Result AddBuiltin(ShaderTable& table, platform::ShaderStage stage, const BuiltinShader& shader) {
  const std::vector<uint8_t> blob = platform::BuildShaderBlob(stage, 2, BuiltinShaderText(shader));
  return table.Add(blob.data(), static_cast<uint32_t>(blob.size()), shader.name);
}

}  // namespace

// Null parts are skipped, so a row listing fewer fragments than the array holds leaves its
// remaining entries null.
std::string BuiltinShaderText(const BuiltinShader& shader) {
  std::string text;
  for (const char* part : shader.parts) {
    if (part != nullptr) text += part;
  }
  return text;
}

const BuiltinShader* BuiltinVertexShaders() { return kVertexShaders; }

const BuiltinShader* BuiltinPixelShaders() { return kPixelShaders; }

const char* BuiltinProgramLine(int32_t index) {
  // 38 is the length of kProgramLines; any other index gives null.
  return index >= 0 && index < 38 ? kProgramLines[index] : nullptr;
}

void AddBuiltinVertexShaders(ShaderTable& table) {
  for (int i = 0; i < VertexShaderTable::kBuiltinCount; ++i) {
    // Stops at the first failed add, so the vertex shaders after it are not registered. The pixel
    // loop below instead tries every entry and ignores the results.
    if (AddBuiltin(table, platform::ShaderStage::kVertex, kVertexShaders[i]) != kOk) return;
  }
}

void AddBuiltinPixelShaders(ShaderTable& table) {
  for (int i = 0; i < PixelShaderTable::kBuiltinCount; ++i) {
    AddBuiltin(table, platform::ShaderStage::kPixel, kPixelShaders[i]);
  }
}
