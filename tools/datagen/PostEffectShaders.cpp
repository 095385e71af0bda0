#include "tools/datagen/PostEffectShaders.h"

#include "graphics/shader/BuiltinShaders.h"

namespace datagen {

namespace {

// Screen quads: c0-c3 the target's projection, two texture-coordinate pairs.
const char kQuadVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
layout(location = VX_TEXCOORD1) in vec2 inTex1;
out vec2 vTex0;
out vec2 vTex1;
void main() {
  gl_Position = TransformWvp(inPosition);
  vTex0 = inTex0;
  vTex1 = inTex1;
}
)";

const char kQuadInputs[] = R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
in vec2 vTex0;
in vec2 vTex1;
float Luma(vec3 color) { return dot(color, vec3(0.299, 0.587, 0.114)); }
// The colour filter: out-low (c14) plus the rest of the range times the input stretched from
// low (c12) by 1 / (high - low) (c13), per channel.
vec3 ColorFilter(vec3 color) {
  return c[14].rgb + (vec3(1.0) - c[14].rgb) * clamp((color - c[12].rgb) * c[13].rgb, 0.0, 1.0);
}
// How far a pixel lies from the focus: the scene's normalised view depth is in the MRT
// target's alpha; nearer than a quarter of the range is sharp, the blur grows behind it.
float Defocus(float depth) { return clamp((depth - 0.25) * 2.0, 0.0, 1.0); }
)";

// Edge detection over the main scene (s0): a Laplacian of a measure of the 4 neighbours at the
// edge width (vTex1); the edge colour c1.rgb replaces or darkens the pixel past the threshold
// c1.a.
std::string EdgePixel(const char* measure, bool subtract) {
  std::string text = kQuadInputs;
  text += "float Measure(vec4 t) { return ";
  text += measure;
  text += R"(; }
void main() {
  vec4 t = texture(s0, vTex0);
  float centre = Measure(t);
  float around = Measure(texture(s0, vTex0 + vec2(vTex1.x, 0.0))) +
                 Measure(texture(s0, vTex0 - vec2(vTex1.x, 0.0))) +
                 Measure(texture(s0, vTex0 + vec2(0.0, vTex1.y))) +
                 Measure(texture(s0, vTex0 - vec2(0.0, vTex1.y)));
  float edge = smoothstep(c[1].a, c[1].a * 2.0 + 1e-4, abs(4.0 * centre - around));
)";
  text += subtract ? "  oC0 = vec4(t.rgb * mix(vec3(1.0), c[1].rgb, edge), t.a);\n}\n"
                   : "  oC0 = vec4(mix(t.rgb, c[1].rgb, edge), t.a);\n}\n";
  return text;
}

std::string Quad(const char* body) { return std::string(kQuadInputs) + body; }

// Nine taps of a 3 x 3 cone around the pixel, spaced by the constant pair.
const char kNineCone[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float w = (x == 0 ? 2.0 : 1.0) * (y == 0 ? 2.0 : 1.0);
      sum += w * texture(s0, vTex0 + vec2(float(x), float(y)) * vTex1 * 2.0);
    }
  }
  oC0 = sum / 16.0;
}
)";

// Thirteen taps: offsets in c16-c28, weights in c32-c44; the constant pair scales the offsets.
const char kGauss[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; ++i) sum += c[32 + i] * texture(s0, vTex0 + c[16 + i].xy);
  oC0 = sum;
}
)";

// Eight taps along the larger of the two velocities (s1 characters, s2 effects; 0.5 is still);
// the alpha carries how much the composite should show the blur.
const char kMotionBlur[] = R"(
void main() {
  vec2 a = texture(s1, vTex0).rg - vec2(0.5);
  vec2 b = texture(s2, vTex0).rg - vec2(0.5);
  vec2 v = dot(a, a) > dot(b, b) ? a : b;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) sum += texture(s0, vTex0 + v * c[3].y * (float(i) / 7.0 - 0.5));
  oC0 = vec4(sum.rgb / 8.0, clamp(length(v) * 16.0 * c[3].z, 0.0, 1.0));
}
)";

const char kAddTex[] = "void main() { oC0 = texture(s0, vTex0) + texture(s1, vTex1); }\n";
const char kAddMultiTex[] = R"(
void main() {
  vec4 sum = texture(s0, vTex0) + texture(s1, vTex0) + texture(s2, vTex0) + texture(s3, vTex0);
  oC0 = vec4(sum.rgb * c[2].rgb * c[3].x, 1.0);
}
)";
// Low-resolution particles: colours added, the transmittances multiplied (the blend keeps
// destination x alpha).
const char kAddLowRez[] = R"(
void main() {
  vec4 smoke = texture(s0, vTex0);
  vec4 low = texture(s1, vTex1);
  oC0 = vec4(smoke.rgb + low.rgb, smoke.a * low.a);
}
)";
const char kAddMrtGlare[] = R"(
void main() { oC0 = vec4(texture(s0, vTex0).rgb + texture(s1, vTex1).rgb, 1.0); }
)";
const char kLuminance[] = R"(
void main() {
  vec4 t = texture(s0, vTex0);
  oC0 = vec4(t.rgb * step(0.8, Luma(t.rgb)), 1.0);
}
)";
const char kLuminanceMask[] = R"(
void main() {
  vec4 t = texture(s0, vTex0);
  oC0 = vec4(t.rgb * step(0.8, Luma(t.rgb)) * t.a, 1.0);
}
)";
const char kAlphaGlare[] = "void main() { vec4 t = texture(s0, vTex0); oC0 = vec4(t.rgb * t.a, 1.0); }\n";
const char kMrtGlare[] = "void main() { oC0 = vec4(texture(s1, vTex0).rgb, 1.0); }\n";
const char kMrtGlareMask[] = R"(
void main() { vec4 g = texture(s1, vTex0); oC0 = vec4(g.rgb * g.a, 1.0); }
)";
// Depth of field: the blurred small scene (s0) over the sharp one by how far the MRT depth (s1)
// lies from the focus; the contrast form also applies the colour filter.
const char kDof[] = R"(
void main() { oC0 = vec4(texture(s0, vTex1).rgb, Defocus(texture(s1, vTex0).a)); }
)";
const char kDofContrast[] = R"(
void main() {
  oC0 = vec4(ColorFilter(texture(s0, vTex1).rgb), Defocus(texture(s1, vTex0).a));
}
)";
const char kContrast[] = R"(
void main() { oC0 = vec4(ColorFilter(texture(s0, vTex0).rgb), 1.0); }
)";
const char kContrastMask[] = R"(
void main() {
  vec4 t = texture(s0, vTex0);
  oC0 = vec4(mix(t.rgb, ColorFilter(t.rgb), t.a), 1.0);
}
)";
// Colour to depth: the MRT's normalised depth (s0 alpha over the depth range c136) back to the
// projection's depth (near and far in c137), so low-resolution particles test against the scene.
const char kColorToDepth[] = R"(
void main() {
  float viewDepth = c[136].x + texture(s0, vTex0).a * c[136].z;
  float n = c[137].x;
  float f = c[137].y;
  gl_FragDepth = clamp(f / (f - n) * (1.0 - n / max(viewDepth, n)), 0.0, 1.0);
  oC0 = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

// Coloured vertices for the gradation (c0-c3 identity: positions are already in clip space).
const char kGradVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_COLOR0) in vec4 inColor0;
out vec4 vColor0;
void main() { gl_Position = TransformWvp(inPosition); vColor0 = inColor0; }
)";
const char kGradPixel[] = "in vec4 vColor0;\nvoid main() { oC0 = vColor0; }\n";

// Model programs forced by the velocity passes: the screen motion of each vertex between the
// previous pose (palette c176, c8-c11) and the current one, packed around 0.5.
const char kVelocityVertex[] = R"(
layout(location = VX_NORMAL) in vec3 inNormal;
out vec4 vVelocity;
vec3 SkinPreviousBone(float bone, vec4 v) {
  int r = 176 + 3 * clamp(int(bone), 0, 23);
  return vec3(dot(v, c[r]), dot(v, c[r + 1]), dot(v, c[r + 2]));
}
vec4 SkinPrevious(vec4 p) {
  if (!b[0]) return p;
  vec4 w = vec4(inBlendWeight, 1.0 - inBlendWeight.x - inBlendWeight.y - inBlendWeight.z);
  vec4 v = vec4(p.xyz, 1.0);
  return vec4(w.x * SkinPreviousBone(inBlendIndices.x, v) + w.y * SkinPreviousBone(inBlendIndices.y, v) +
              w.z * SkinPreviousBone(inBlendIndices.z, v) + w.w * SkinPreviousBone(inBlendIndices.w, v), 1.0);
}
void main() {
  vec4 current = TransformWvp(SkinPosition(inPosition));
  vec4 p = SkinPrevious(inPosition);
  vec4 previous = vec4(dot(p, c[8]), dot(p, c[9]), dot(p, c[10]), dot(p, c[11]));
  gl_Position = current;
  vec2 motion = current.xy / current.w - previous.xy / previous.w;
  vVelocity = vec4(0.5 + 0.25 * motion * vec2(1.0, -1.0), 0.0, 1.0);
}
)";
const char kNonVelocityVertex[] = R"(
out vec4 vVelocity;
void main() {
  gl_Position = TransformWvp(SkinPosition(inPosition));
  vVelocity = vec4(0.5, 0.5, 0.0, 1.0);
}
)";
const char kVelocityPixel[] = "in vec4 vVelocity;\nvoid main() { oC0 = vVelocity; }\n";
const char kBlackVertex[] = "void main() { gl_Position = ProjectPosition(SkinPosition(inPosition)); }\n";
const char kBlackPixel[] = "void main() { oC0 = vec4(0.0, 0.0, 0.0, 1.0); }\n";
// Radial velocity: away from the centre c90.xy by the strength c90.z.
const char kDistanceVelocityVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
out vec2 vScreen;
void main() {
  gl_Position = TransformWvp(inPosition);
  vScreen = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
)";
const char kDistanceVelocityPixel[] = R"(
in vec2 vScreen;
void main() { oC0 = vec4(0.5 + (vScreen - c[90].xy) * c[90].z, 0.0, 1.0); }
)";

// Shadow programs. Models seen from shadow light 0 (c24-c27: world x its view-projection).
const char kLightVertex[] = R"(
out float vLightDepth;
void main() {
  vec4 p = SkinPosition(inPosition);
  gl_Position = vec4(dot(p, c[24]), dot(p, c[25]), dot(p, c[26]), dot(p, c[27]));
  vLightDepth = gl_Position.z / gl_Position.w;
}
)";
// The character shadow map holds the light depth (R32F).
const char kShadowDepthPixel[] = "in float vLightDepth;\nvoid main() { oC0 = vec4(vLightDepth, 0.0, 0.0, 1.0); }\n";
// Casters mark the projected shadow map's alpha; receivers then write white where no caster
// marked it (blend: source x (1 - destination alpha) + destination).
const char kCasterPixel[] = "in float vLightDepth;\nvoid main() { oC0 = vec4(0.0, 0.0, 0.0, 1.0); }\n";
const char kReceiverPixel[] = "in float vLightDepth;\nvoid main() { oC0 = vec4(1.0, 1.0, 1.0, 0.0); }\n";
// Flat shadows: the model flattened by the shadow projection, in the colour of VS c55.
const char kFlatVertex[] = R"(
out vec4 vColor0;
void main() {
  vec4 p = SkinPosition(inPosition);
  gl_Position = vec4(dot(p, c[24]), dot(p, c[25]), dot(p, c[26]), dot(p, c[27]));
  vColor0 = c[55];
}
)";
const char kFlatPixel[] = "in vec4 vColor0;\nvoid main() { oC0 = vColor0; }\n";

std::string ModelVertex(const char* body) {
  return std::string(kGlslVertexCommon) + kGlslSkinning +
         "layout(location = VX_POSITION) in vec4 inPosition;\n" + body;
}

struct EdgeProgram {
  const char* name;
  const char* measure;
  bool subtract;
};

constexpr EdgeProgram kEdges[] = {
    {"EdgeDetectLap", "Luma(t.rgb)", false},
    {"EdgeDetectLapSub", "Luma(t.rgb)", true},
    {"EdgeDetectColor", "dot(t.rgb, vec3(1.0))", false},
    {"EdgeDetectSubColor", "dot(t.rgb, vec3(1.0))", true},
    {"EdgeDetectRgb", "max(t.r, max(t.g, t.b))", false},
    {"EdgeDetectSubRgb", "max(t.r, max(t.g, t.b))", true},
    {"EdgeDetectAlpha", "t.a", false},
    {"EdgeDetectSubAlpha", "t.a", true},
    {"EdgeDetectQC", "Luma(t.rgb) + t.a", false},
    {"EdgeDetectQCC", "Luma(t.rgb) + t.a", true},
};

struct QuadProgram {
  const char* name;
  const char* body;
};

constexpr QuadProgram kQuads[] = {
    {"NineConeFilter", kNineCone},       {"GaussFilter", kGauss},
    {"MotionBlurStretchFilter", kMotionBlur}, {"MotionBlurFilter", kMotionBlur},
    {"AddTex", kAddTex},                 {"AddMultiTex", kAddMultiTex},
    {"AddLowRez", kAddLowRez},           {"LuminanceFilter", kLuminance},
    {"LuminanceFilterMask", kLuminanceMask}, {"AlphaGlareFilter", kAlphaGlare},
    {"AlphaGlareFilterMask", kAlphaGlare}, {"MrtGlareFilter", kMrtGlare},
    {"MrtGlareFilterMask", kMrtGlareMask}, {"AddMrtGlareFilter", kAddMrtGlare},
    {"DofFilter", kDof},                 {"MrtDofFilter", kDof},
    {"MrtDofContrastFilter", kDofContrast}, {"ContrastFilter", kContrast},
    {"ContrastFilterMask", kContrastMask}, {"ColorToDepth", kColorToDepth},
};

}  // namespace

std::vector<PackShader> PostVertexShaders() {
  const std::string common = kGlslVertexCommon;
  return {
      {"PostQuad_VS.vso", common + kQuadVertex},
      {"PostGrad_VS.vso", common + kGradVertex},
      {"Velocity_W_VS.vso", ModelVertex(kVelocityVertex)},
      {"NonVelocity_W_VS.vso", ModelVertex(kNonVelocityVertex)},
      {"Black_W_VS.vso", ModelVertex(kBlackVertex)},
      {"DistanceVelocity_VS.vso", common + kDistanceVelocityVertex},
      {"LightModel_W_VS.vso", ModelVertex(kLightVertex)},
      {"ProjModel_W_VS.vso", ModelVertex(kFlatVertex)},
  };
}

std::vector<PackShader> PostPixelShaders() {
  std::vector<PackShader> shaders;
  for (const EdgeProgram& edge : kEdges) {
    shaders.push_back({std::string(edge.name) + "_PS.pso", EdgePixel(edge.measure, edge.subtract)});
  }
  for (const QuadProgram& quad : kQuads) {
    shaders.push_back({std::string(quad.name) + "_PS.pso", Quad(quad.body)});
  }
  shaders.push_back({"PostGrad_PS.pso", kGradPixel});
  shaders.push_back({"Velocity_PS.pso", kVelocityPixel});
  shaders.push_back({"Black_W_PS.pso", kBlackPixel});
  shaders.push_back({"DistanceVelocity_PS.pso", kDistanceVelocityPixel});
  shaders.push_back({"ShadowDepth_PS.pso", kShadowDepthPixel});
  shaders.push_back({"ShadowCaster_PS.pso", kCasterPixel});
  shaders.push_back({"ShadowReceiver_PS.pso", kReceiverPixel});
  shaders.push_back({"ProjModel_PS.pso", kFlatPixel});
  return shaders;
}

std::vector<std::string> PostTechniqueLines() {
  std::vector<std::string> lines;
  for (const EdgeProgram& edge : kEdges) {
    lines.push_back(std::string(edge.name) + "\tPostQuad_VS\t" + edge.name + "_PS");
  }
  for (const QuadProgram& quad : kQuads) {
    lines.push_back(std::string(quad.name) + "\tPostQuad_VS\t" + quad.name + "_PS");
  }
  lines.push_back("GradFilterBgOnly\tPostGrad_VS\tPostGrad_PS");
  const char* skinned = "\t/MtxP WVP WVP_Prev\t/GblP SkinningEnable ProjScale";
  lines.push_back(std::string("VelocityStretch_W\tVelocity_W_VS\tVelocity_PS") + skinned);
  lines.push_back(std::string("Velocity_W\tVelocity_W_VS\tVelocity_PS") + skinned);
  lines.push_back(std::string("NonVelocity_W\tNonVelocity_W_VS\tVelocity_PS") + skinned);
  lines.push_back(std::string("Black_W\tBlack_W_VS\tBlack_W_PS") + skinned);
  lines.push_back("DistanceVelocity\tDistanceVelocity_VS\tDistanceVelocity_PS");
  const char* light = "\t/MtxP WLP_PM\t/GblP SkinningEnable";
  lines.push_back(std::string("ShadowModel_W\tLightModel_W_VS\tShadowDepth_PS") + light);
  lines.push_back(std::string("ShadowModelAlphaKill_W\tLightModel_W_VS\tShadowDepth_PS") + light);
  lines.push_back(std::string("ProjModelAlphaOnly_W\tLightModel_W_VS\tShadowCaster_PS") + light);
  lines.push_back(std::string("LayerProjModel_W\tLightModel_W_VS\tShadowReceiver_PS") + light);
  lines.push_back(std::string("ProjModel_W\tProjModel_W_VS\tProjModel_PS") + light);
  lines.push_back(std::string("ProjModelAlphaKill_W\tProjModel_W_VS\tProjModel_PS") + light);
  lines.push_back(std::string("ProjModelColor_W\tProjModel_W_VS\tProjModel_PS") + light);
  return lines;
}

}  // namespace datagen
