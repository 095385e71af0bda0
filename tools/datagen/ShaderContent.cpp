#include "tools/datagen/ShaderContent.h"

#include "graphics/shader/BuiltinShaders.h"
#include "tools/datagen/PostEffectShaders.h"

namespace datagen {

namespace {

// Sprites (vertex declaration 5: position, texture coordinate, colour, add colour). c0-c3 hold
// the 2D projection that Begin2D uploads.
const char kSpriteVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
layout(location = VX_COLOR0) in vec4 inColor0;
layout(location = VX_COLOR1) in vec4 inColor1;
out vec2 vTex0;
out vec4 vColor0;
out vec4 vColor1;
void main() {
  gl_Position = TransformWvp(inPosition);
  vTex0 = inTex0;
  vColor0 = inColor0;
  vColor1 = inColor1;
}
)";

// The inputs every sprite pixel shader reads, and the colour rule: the vertex colour multiplies,
// the add colour adds its colour weighted by its alpha.
const char kSpritePixelInputs[] = R"(
uniform sampler2D s0;
in vec2 vTex0;
in vec4 vColor0;
in vec4 vColor1;
vec4 SpriteColor(vec4 t) {
  return vec4(clamp(t.rgb * vColor0.rgb + vColor1.rgb * vColor1.a, 0.0, 1.0), t.a * vColor0.a);
}
)";

// MRT variants also write render target 1: the glare colour (PS c48) while the glare switch (PS
// b3) is on, else no glare; both carry the sprite's coverage.
const char kMrtOutput[] = R"(
void WriteMrt(vec4 color) {
  oC0 = color;
  oC1 = b[3] ? vec4(c[48].rgb, c[48].a * color.a) : vec4(0.0, 0.0, 0.0, color.a);
}
)";
const char kPlainOutput[] = "void WriteMrt(vec4 color) { oC0 = color; }\n";

const char kSpritePixel[] = "void main() { WriteMrt(SpriteColor(texture(s0, vTex0))); }\n";
const char kSpriteFillPixel[] = "void main() { WriteMrt(SpriteColor(vec4(1.0))); }\n";

// c136 carries each filter's parameters (see the sprite filters).
// Stroke: s1 is the stroke pattern scrolled by (x, y); where the sprite's alpha is below
// z / 256 the pattern shows through, tinted by the vertex colour.
const char kStrokePixel[] = R"(
uniform sampler2D s1;
void main() {
  vec4 t = texture(s0, vTex0);
  vec4 pattern = texture(s1, vTex0 + c[136].xy);
  float edge = step(t.a * 256.0, c[136].z);
  WriteMrt(SpriteColor(mix(t, vec4(pattern.rgb, max(t.a, pattern.a)), edge)));
}
)";

// Directional blur: eight taps along (x, y) from z to w.
const char kDirBlurPixel[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    float t = mix(c[136].z, c[136].w, float(i) / 7.0);
    sum += texture(s0, vTex0 + c[136].xy * t);
  }
  WriteMrt(SpriteColor(sum / 8.0));
}
)";

// Radial blur: eight taps toward the centre (x, y), w the strength.
const char kRadialBlurPixel[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    float t = 1.0 - c[136].w * float(i) / 8.0;
    sum += texture(s0, c[136].xy + (vTex0 - c[136].xy) * t);
  }
  WriteMrt(SpriteColor(sum / 8.0));
}
)";

// Twist blur: eight taps turned about the centre (x, y) by up to w radians.
const char kTwistBlurPixel[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  vec2 offset = vTex0 - c[136].xy;
  for (int i = 0; i < 8; ++i) {
    float angle = c[136].w * float(i) / 8.0;
    float s = sin(angle);
    float k = cos(angle);
    sum += texture(s0, c[136].xy + vec2(offset.x * k - offset.y * s, offset.x * s + offset.y * k));
  }
  WriteMrt(SpriteColor(sum / 8.0));
}
)";

// Edge filters over the 3 x 3 neighbourhood (step (x, y), strength z) of the luminance.
const char kEdgeCommon[] = R"(
float Luma(vec2 at) { return dot(texture(s0, at).rgb, vec3(0.299, 0.587, 0.114)); }
float Tap(int dx, int dy) { return Luma(vTex0 + vec2(float(dx), float(dy)) * c[136].xy); }
void WriteEdge(float edge) {
  vec4 t = texture(s0, vTex0);
  WriteMrt(SpriteColor(vec4(vec3(clamp(edge * c[136].z, 0.0, 1.0)), t.a)));
}
)";
const char kSobelPixel[] = R"(
void main() {
  float gx = Tap(1, -1) + 2.0 * Tap(1, 0) + Tap(1, 1) - Tap(-1, -1) - 2.0 * Tap(-1, 0) - Tap(-1, 1);
  float gy = Tap(-1, 1) + 2.0 * Tap(0, 1) + Tap(1, 1) - Tap(-1, -1) - 2.0 * Tap(0, -1) - Tap(1, -1);
  WriteEdge(length(vec2(gx, gy)));
}
)";
const char kPrewittPixel[] = R"(
void main() {
  float gx = Tap(1, -1) + Tap(1, 0) + Tap(1, 1) - Tap(-1, -1) - Tap(-1, 0) - Tap(-1, 1);
  float gy = Tap(-1, 1) + Tap(0, 1) + Tap(1, 1) - Tap(-1, -1) - Tap(0, -1) - Tap(1, -1);
  WriteEdge(length(vec2(gx, gy)));
}
)";
const char kLaplacian4Pixel[] = R"(
void main() {
  WriteEdge(abs(4.0 * Tap(0, 0) - Tap(1, 0) - Tap(-1, 0) - Tap(0, 1) - Tap(0, -1)));
}
)";
const char kLaplacian8Pixel[] = R"(
void main() {
  float around = 0.0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) around += Tap(dx, dy);
  }
  WriteEdge(abs(9.0 * Tap(0, 0) - around));
}
)";

// Gaussian blur: 5 x 5 taps at step (x, y) with the width z.
const char kGaussianPixel[] = R"(
void main() {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      float weight = exp(-float(dx * dx + dy * dy) / (2.0 * c[136].z * c[136].z));
      sum += texture(s0, vTex0 + vec2(float(dx), float(dy)) * c[136].xy) * weight;
      total += weight;
    }
  }
  WriteMrt(SpriteColor(sum / total));
}
)";

// Backgrounds: one directional light (c64) over texture 0, with linear fog (VS c57 ranges,
// PS c49 colour, PS b2 switch).
const char kBgVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_NORMAL) in vec3 inNormal;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
out vec2 vTex0;
out float vDiffuse;
out float vFog;
void main() {
  vec4 clip = ProjectPosition(inPosition);
  gl_Position = clip;
  vTex0 = inTex0;
  vDiffuse = 0.4 + 0.6 * max(dot(SafeNormalize(inNormal), c[64].xyz), 0.0);
  vFog = clamp(clip.w * c[57].w + c[57].z, 0.0, 1.0);
}
)";
const char kBgPixel[] = R"(
uniform sampler2D s0;
in vec2 vTex0;
in float vDiffuse;
in float vFog;
void main() {
  vec4 t = texture(s0, vTex0);
  vec3 lit = t.rgb * vDiffuse;
  oC0 = vec4(b[2] ? mix(c[49].rgb, lit, vFog) : lit, t.a);
}
)";

// Lit models (characters and stage props): position and normal skinned while b0 is on, texture 0
// scaled by VS c47; light 0's direction in object space (PS c64) and colour times the material's
// diffuse colour (MatDif0, PS c65), the ambient colour times the material's (MatAmbUni, PS c59)
// and the material colour (MatCol0, PS c84) multiply the texel.
const char kLitVertex[] = R"(
layout(location = VX_NORMAL) in vec3 inNormal;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
out vec3 vNormal;
out vec2 vTex0;
out float vDepth;
void main() {
  vec4 p = SkinPosition(inPosition);
  gl_Position = ProjectPosition(p);
  vNormal = SkinNormal(inNormal);
  vTex0 = inTex0 * c[47].xy;
  vDepth = gl_Position.w * c[50].w + c[50].z;
}
)";
const char kLitPixel[] = R"(
uniform sampler2D s0;
in vec3 vNormal;
in vec2 vTex0;
in float vDepth;
void main() {
  vec4 t = texture(s0, vTex0);
  float l2 = dot(vNormal, vNormal);
  vec3 n = l2 > 1e-12 ? vNormal * inversesqrt(l2) : vec3(0.0, 0.0, 1.0);
  float diffuse = max(dot(n, c[64].xyz), 0.0);
  vec3 light = c[65].rgb * diffuse + c[59].rgb;
  oC0 = vec4(t.rgb * c[84].rgb * light, t.a * c[84].a);
  // Target 1 of the scene: the glare colour while the glare switch is on, and the normalised
  // view depth (VS c50 holds the depth range) that depth of field reads.
  oC1 = vec4(b[3] ? c[48].rgb : vec3(0.0), clamp(vDepth, 0.0, 1.0));
}
)";

// The lit program of stage surfaces that receive the projected shadow: shadow light 0's texture
// coordinates (c28-c31, world x its view-projection x the texture bias) look up the shadow map
// on stage 1, whose red is 1 where light falls; shadowed light keeps half.
const char kLitShadowVertex[] = R"(
layout(location = VX_NORMAL) in vec3 inNormal;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
out vec3 vNormal;
out vec2 vTex0;
out vec4 vShadow;
void main() {
  vec4 p = SkinPosition(inPosition);
  gl_Position = ProjectPosition(p);
  vNormal = SkinNormal(inNormal);
  vTex0 = inTex0 * c[47].xy;
  vShadow = vec4(dot(p, c[28]), dot(p, c[29]), dot(p, c[30]), dot(p, c[31]));
}
)";
// Effects glow in their own colour whatever the light: texel x material colour, unlit.
// Unlit effect glow: a model effect starts in its hot colour (MatCol1, c85) and settles into its
// own colour (MatCol0, c84) over the first quarter of its life; c95.x is how far the effect is
// through its animation (the effect draw's material animation value).
const char kGlowPixel[] = R"(
uniform sampler2D s0;
in vec3 vNormal;
in vec2 vTex0;
in float vDepth;
void main() {
  vec4 t = texture(s0, vTex0);
  vec4 colour = mix(c[85], c[84], smoothstep(0.0, 0.25, c[95].x));
  oC0 = vec4(t.rgb * colour.rgb, t.a * colour.a);
  oC1 = vec4(b[3] ? c[48].rgb : vec3(0.0), clamp(vDepth, 0.0, 1.0));
}
)";
// Particles: position, optional normal, optional texture coordinates and the vertex colour;
// stage 0 is sampled only while PS b5 says the particle is textured. Glare goes to target 1
// like the sprites'.
const char kDecalColorVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
layout(location = VX_COLOR0) in vec4 inColor0;
out vec2 vTex0;
out vec4 vColor0;
void main() {
  gl_Position = TransformWvp(vec4(inPosition.xyz, 1.0));
  vTex0 = inTex0;
  vColor0 = inColor0;
}
)";
// Trails: the same, in the fixed projection about the trail effect's anchor while VS b2 is on
// (the draw reference of its draw).
const char kDecalColorFixVertex[] = R"(
layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
layout(location = VX_COLOR0) in vec4 inColor0;
out vec2 vTex0;
out vec4 vColor0;
void main() {
  gl_Position = ProjectPosition(vec4(inPosition.xyz, 1.0));
  vTex0 = inTex0;
  vColor0 = inColor0;
}
)";
const char kDecalColorPixel[] = R"(
uniform sampler2D s0;
in vec2 vTex0;
in vec4 vColor0;
void main() {
  vec4 t = b[5] ? texture(s0, vTex0) : vec4(1.0);
  vec4 color = t * vColor0;
  oC0 = color;
  oC1 = b[3] ? vec4(c[48].rgb, c[48].a * color.a) : vec4(0.0, 0.0, 0.0, color.a);
}
)";
const char kLitShadowPixel[] = R"(
uniform sampler2D s0;
uniform sampler2D s1;
in vec3 vNormal;
in vec2 vTex0;
in vec4 vShadow;
void main() {
  vec4 t = texture(s0, vTex0);
  float l2 = dot(vNormal, vNormal);
  vec3 n = l2 > 1e-12 ? vNormal * inversesqrt(l2) : vec3(0.0, 0.0, 1.0);
  float lit = vShadow.w > 0.0 ? texture(s1, vShadow.xy / vShadow.w).r : 1.0;
  float diffuse = max(dot(n, c[64].xyz), 0.0) * mix(0.5, 1.0, lit);
  vec3 light = c[65].rgb * diffuse + c[59].rgb;
  oC0 = vec4(t.rgb * c[84].rgb * light, t.a * c[84].a);
  oC1 = vec4(0.0, 0.0, 0.0, 0.0);
}
)";

struct SpriteFilterShader {
  const char* name;
  const char* body;
  bool edge;
};

constexpr SpriteFilterShader kFilters[] = {
    {"SpriteStrokeT2", kStrokePixel, false},         {"SpriteDirBlur", kDirBlurPixel, false},
    {"SpriteRadialBlur", kRadialBlurPixel, false},   {"SpriteTwistBlur", kTwistBlurPixel, false},
    {"SpriteSobelEdge", kSobelPixel, true},          {"SpritePrewittEdge", kPrewittPixel, true},
    {"SpriteLaplacian4Edge", kLaplacian4Pixel, true}, {"SpriteLaplacian8Edge", kLaplacian8Pixel, true},
    {"SpriteGaussianBlur", kGaussianPixel, false},
};

std::string SpritePixel(bool mrt, const char* body, bool edge = false) {
  std::string text = kSpritePixelInputs;
  text += mrt ? kMrtOutput : kPlainOutput;
  if (edge) text += kEdgeCommon;
  return text + body;
}

}  // namespace

std::vector<PackShader> UserVertexShaders() {
  std::vector<PackShader> shaders = {{"Sprite_VS.vso", std::string(kGlslVertexCommon) + kSpriteVertex},
          {"CharaLit_VS.vso", std::string(kGlslVertexCommon) + kGlslSkinning +
                                  "layout(location = VX_POSITION) in vec4 inPosition;\n" +
                                  kLitVertex}};
  shaders.push_back({"VfxDecalColor_VS.vso", std::string(kGlslVertexCommon) + kDecalColorVertex});
  shaders.push_back({"VfxDecalColorFix_VS.vso", std::string(kGlslVertexCommon) + kDecalColorFixVertex});
  shaders.push_back({"BgShadowLit_VS.vso", std::string(kGlslVertexCommon) + kGlslSkinning +
                                            "layout(location = VX_POSITION) in vec4 inPosition;\n" +
                                            kLitShadowVertex});
  for (PackShader& shader : PostVertexShaders()) shaders.push_back(std::move(shader));
  return shaders;
}

std::vector<PackShader> UserPixelShaders() {
  std::vector<PackShader> shaders = {
      {"Sprite_PS.pso", SpritePixel(false, kSpritePixel)},
      {"MrtSprite_PS.pso", SpritePixel(true, kSpritePixel)},
      {"SpriteFillColor_PS.pso", SpritePixel(false, kSpriteFillPixel)},
      {"SpriteLine_PS.pso", SpritePixel(false, kSpriteFillPixel)},
      {"CharaLit_PS.pso", kLitPixel},
      {"VfxGlow_PS.pso", kGlowPixel},
      {"VfxDecalColor_PS.pso", kDecalColorPixel},
      {"BgShadowLit_PS.pso", kLitShadowPixel},
  };
  for (PackShader& shader : PostPixelShaders()) shaders.push_back(std::move(shader));
  for (const SpriteFilterShader& filter : kFilters) {
    shaders.push_back({std::string(filter.name) + "_PS.pso",
                       SpritePixel(false, filter.body, filter.edge)});
    shaders.push_back({std::string("Mrt") + filter.name + "_PS.pso",
                       SpritePixel(true, filter.body, filter.edge)});
  }
  return shaders;
}

std::vector<PackShader> BgVertexShaders() {
  return {{"BgSimple_VS.vso", std::string(kGlslVertexCommon) + kBgVertex}};
}

std::vector<PackShader> BgPixelShaders() { return {{"BgSimple_PS.pso", kBgPixel}}; }

std::vector<std::string> TechniqueLines() {
  std::vector<std::string> lines = {
      "Sprite\tSprite_VS\tSprite_PS",
      "MrtSprite\tSprite_VS\tMrtSprite_PS",
      "SpriteFillColor\tSprite_VS\tSpriteFillColor_PS",
      "SpriteLine\tSprite_VS\tSpriteLine_PS",
  };
  for (const SpriteFilterShader& filter : kFilters) {
    lines.push_back(std::string(filter.name) + "\tSprite_VS\t" + filter.name + "_PS");
    lines.push_back(std::string("Mrt") + filter.name + "\tSprite_VS\tMrt" + filter.name + "_PS");
  }
  lines.push_back(
      "CharaLit\tCharaLit_VS\tCharaLit_PS\t/MtxP WVP\t/GblP SkinningEnable ProjScale LightVec0_PS"
      "\t/PsP MatDif0_PS MatAmbUni_PS MatCol0_PS");
  lines.push_back("VfxGlow\tCharaLit_VS\tVfxGlow_PS\t/MtxP WVP\t/GblP SkinningEnable ProjScale Elapsed_PS"
                  "\t/PsP MatCol0_PS MatCol1_PS");
  lines.push_back("VfxDecalColor\tVfxDecalColor_VS\tVfxDecalColor_PS\t/MtxP WVP");
  lines.push_back("VfxDecalColorFix\tVfxDecalColorFix_VS\tVfxDecalColor_PS\t/MtxP WVP\t/GblP ProjScale");
  lines.push_back(
      "BgShadowLit\tBgShadowLit_VS\tBgShadowLit_PS\t/MtxP WVP WLPB_PM\t/GblP SkinningEnable ProjScale"
      " LightVec0_PS\t/PsP MatDif0_PS MatAmbUni_PS MatCol0_PS");
  for (std::string& line : PostTechniqueLines()) lines.push_back(std::move(line));
  lines.push_back("BgSimple\tBgSimple_VS\tBgSimple_PS\t/MtxP WVP\t/GblP LightVec0_VS ProjScale");
  return lines;
}

void BuildShaders(DataTree& tree) {
  tree.Write("Shader\\VsUserShader.emb",
             BuildShaderPack(platform::ShaderStage::kVertex, UserVertexShaders()));
  tree.Write("Shader\\PsUserShader.emb",
             BuildShaderPack(platform::ShaderStage::kPixel, UserPixelShaders()));
  tree.Write("Shader\\VsBgShader.emb",
             BuildShaderPack(platform::ShaderStage::kVertex, BgVertexShaders()));
  tree.Write("Shader\\PsBgShader.emb",
             BuildShaderPack(platform::ShaderStage::kPixel, BgPixelShaders()));
  tree.Write("Shader\\setting_technique.sds", BuildTechniqueFile(TechniqueLines()));
}

}  // namespace datagen
