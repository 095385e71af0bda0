/*
 * Holds the frame-wide shader inputs (camera and shadow matrices, lights, ambient, fog, rim, fade
 * and switch values), fills them with working defaults, and pushes them to vertex and pixel shader
 * constants through an attached command writer. Derived values such as world-view,
 * world-view-projection, the shadow view-projections, near/far and the three ambient terms are
 * cached and rebuilt only while their bit in matrixDirty or ambientDirty is set. Code that changes
 * a source value must therefore set the matching bit. Every upload helper does nothing while
 * writer is null, so writer must be attached before any upload records anything.
 */
#include "graphics/render/GlobalShaderParams.h"

#include "graphics/render/RenderCommandWriter.h"

namespace {

// Vertex and pixel shader registers of the frame upload.
constexpr uint32_t kVsSkinning = 0;          // b0
constexpr uint32_t kVsFixedProjection = 2;   // b2
constexpr uint32_t kVsAmbientOcclusion = 3;  // b3
constexpr uint32_t kVsFrameSwitch = 4;       // b4
constexpr uint32_t kPsFog = 2;               // b2
constexpr uint32_t kPsGlare = 3;             // b3
constexpr uint32_t kPsDepthRange = 4;        // b4
// Float register numbers of the frame upload; the light, ambient, rim and frame-vector registers
// are written under the same number on both stages.
constexpr uint32_t kVsWorldViewProjection = 0;
constexpr uint32_t kVsAmbientOcclusionColor = 46;
constexpr uint32_t kVsOnes0 = 47;
constexpr uint32_t kVsOnes1 = 48;
constexpr uint32_t kVsScreenParams = 49;
constexpr uint32_t kVsProjScale = 51;
constexpr uint32_t kVsPassRange = 53;
constexpr uint32_t kVsPassRangeReciprocal = 54;
constexpr uint32_t kVsPassColor = 55;
constexpr uint32_t kVsFog = 57;
constexpr uint32_t kPsFogColor0 = 49;
constexpr uint32_t kPsFogColor1 = 50;
constexpr uint32_t kPsFadeRows = 51;
constexpr uint32_t kPsOnes = 54;
constexpr uint32_t kPsZeros = 55;
constexpr uint32_t kFrameVector = 99;
constexpr uint32_t kAmbientColor1 = 59;
constexpr uint32_t kRimColor = 60;
constexpr uint32_t kAmbientTerms = 61;
// Lights interleave: colour 0 of light k goes to 65 + 3k and colour 1 to 66 + 3k, so light 3 uses
// 74 and 75.
constexpr uint32_t kLightColor0 = 65;  // light k at 65 + 3k
constexpr uint32_t kLightColor1 = 66;

constexpr float kPi = 3.14159265f;

Vec4 V(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

// Premultiplies rgb by w and keeps w: (0.8, 0.8, 0.8, 0.5) becomes (0.4, 0.4, 0.4, 0.5).
Vec4 WeightedColor(const Vec4& c) { return V(c.x * c.w, c.y * c.w, c.z * c.w, c.w); }

}  // namespace

GlobalShaderParams::GlobalShaderParams() {
  Mat44Identity(world);
  Mat44LookAtLH(view, V(7, 4, 7, 1), V(0, 0, 0, 1), V(0, 1, 0, 0));
  Mat44PerspectiveFovLH(projection, kPi / 4, 16.0f / 9.0f, 0.1f, 1000.0f);
  previousWorld = world;
  previousView = view;
  previousProjection = projection;
  for (int i = 0; i < 4; ++i) {
    lightDirection[i] = V(0, -1, 0, 0);
    lightColor0[i] = i == 0 ? V(1, 1, 1, 1) : V(0, 0, 0, 1);
    lightColor1[i] = lightColor0[i];
    userFlags[i] = 0;
  }
  ambientColor[0] = V(0.8f, 0.8f, 0.8f, 1);
  ambientColor[1] = V(0.5f, 0.5f, 0.5f, 1);
  ambientColor[2] = V(0.2f, 0.2f, 0.2f, 1);
  // The terms are filled here, but ambientDirty is set to all below, so the first GetAmbientTerm
  // computes each one again.
  for (uint32_t i = 0; i < 3; ++i) ComputeAmbientTerm(i);
  rimColor = V(1, 1, 1, 1);
  rimStart = 0;
  rimEnd = 1;
  brushOverride = 0;
  brushBlend = 0;
  brushOverrideVector = V(6, 3, 6, 3);
  fogEnable = 0;
  fogStart = 10;
  fogEnd = 200;
  fogColor0 = V(0.7f, 0.6f, 0.5f, 1);
  fogColor1 = V(0.5f, 0.6f, 0.7f, 1);
  elapsed = V(0, 0, 0, 0);
  for (Vec4& v : materialOverride) v = V(0, 0, 0, 0);
  Mat44LookAtLH(shadowView0, V(0, 0, 0, 1), V(0, 5, 0, 1), V(0, 0, 1, 0));
  Mat44PerspectiveFovLH(shadowProjection0, kPi / 4, 1.0f, 1.0f, 20.0f);
  shadowView1 = shadowView0;
  shadowProjection1 = shadowProjection0;
  SetShadowTexBias0(1024, 1024);
  SetShadowTexBias1(1024, 1024);
  fadeColorRows[0] = V(1, 1, 1, 0);
  fadeColorRows[1] = V(0, 0, 0, 1);
  fadeColorRows[2] = V(0, 0, 0, 1);
  ambientOcclusionColor = V(0, 0, 0, 1);
  frameVector = V(1, 1, 1, 1);
  passRange = V(5, 10, 20, 1000);
  passColor = V(0.5f, 0.5f, 0.5f, 1);
  projectionReference = V(0, 0, 0, 1);
  skinningSwitch = 0;
  ambientOcclusionSwitch = 0;
  fixedProjectionSwitch = 0;
  frameSwitch = 0;
  glareSwitch = 0;
  depthRangeSwitch = 0;
  glareColor = V(1, 1, 1, 1);
  depthRangeStart = 0.1f;
  depthRangeEnd = 10;
  renderWidth = 1280;
  renderHeight = 720;
  writer = nullptr;
  // Everything derived starts dirty, so the first call to each getter computes its value from the
  // matrices above.
  matrixDirty = kDirtyAllMatrices;
  ambientDirty = kDirtyAllAmbient;
  Mat44Identity(cachedWorldView);
  Mat44Identity(cachedWorldViewProjection);
  Mat44Identity(cachedShadowViewProjection0);
  Mat44Identity(cachedShadowViewProjection1);
  // With the pi/4, 0.1-1000 projection these give back 0.1 and 1000.
  nearZ = -projection.m[3][2] / projection.m[2][2];
  farZ = nearZ * projection.m[2][2] / (projection.m[2][2] - 1.0f);
  SetScreenSize(1280, 720);
}

void GlobalShaderParams::SetScreenSize(uint32_t width, uint32_t height) {
  screenWidth = width;
  screenHeight = height;
  // A zero size is divided as 1, while screenWidth and screenHeight keep the zero.
  const float w = static_cast<float>(width == 0 ? 1 : width);
  const float h = static_cast<float>(height == 0 ? 1 : height);
  // Maps pixel x from 0..w to -1..1 and y from 0..h to 1..-1.
  screenProjection = Mat44{{{2.0f / w, 0.0f, 0.0f, -1.0f},
                            {0.0f, -2.0f / h, 0.0f, 1.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void GlobalShaderParams::SetShadowTexBias0(float width, float height) {
  Mat44ShadowTexBias(shadowTexBias0, width, height);
}

void GlobalShaderParams::SetShadowTexBias1(float width, float height) {
  Mat44ShadowTexBias(shadowTexBias1, width, height);
}

const Mat44& GlobalShaderParams::GetWorldView() {
  if (matrixDirty & kDirtyWorldView) {
    Mat44MultiplySafe(cachedWorldView, world, view);
    // The bit is cleared only here; changing world or view without setting kDirtyWorldView again
    // returns the stale product.
    matrixDirty &= ~kDirtyWorldView;
  }
  return cachedWorldView;
}

Mat44 GlobalShaderParams::GetWorldViewTransposed() {
  Mat44 transposed;
  Mat44Transpose(transposed, GetWorldView());
  return transposed;
}

const Mat44& GlobalShaderParams::GetWorldViewProjection() {
  if (matrixDirty & kDirtyWorldViewProjection) {
    Mat44 product;
    Mat44Multiply(product, world, view);
    Mat44Multiply(product, product, projection);
    // Transposed before caching, unlike the other products, so the four rows uploaded to c0-c3
    // hold the columns of world x view x projection.
    Mat44Transpose(cachedWorldViewProjection, product);
    matrixDirty &= ~kDirtyWorldViewProjection;
  }
  return cachedWorldViewProjection;
}

const Mat44& GlobalShaderParams::GetShadowViewProjection0() {
  if (matrixDirty & kDirtyShadowViewProjection0) {
    Mat44MultiplySafe(cachedShadowViewProjection0, shadowView0, shadowProjection0);
    matrixDirty &= ~kDirtyShadowViewProjection0;
  }
  return cachedShadowViewProjection0;
}

const Mat44& GlobalShaderParams::GetShadowViewProjection1() {
  if (matrixDirty & kDirtyShadowViewProjection1) {
    Mat44MultiplySafe(cachedShadowViewProjection1, shadowView1, shadowProjection1);
    matrixDirty &= ~kDirtyShadowViewProjection1;
  }
  return cachedShadowViewProjection1;
}

// With K0, K1, K2 the ambient colours weighted by their w, a shader evaluating
// term2 + term1 * y + term0 * (2y^2 - 1) gets K0 at y = 1, K1 at y = 0 and K2 at y = -1.
void GlobalShaderParams::ComputeAmbientTerm(uint32_t index) {
  const Vec4 k0 = WeightedColor(ambientColor[0]);
  const Vec4 k1 = WeightedColor(ambientColor[1]);
  const Vec4 k2 = WeightedColor(ambientColor[2]);
  // Each index computes only its own term, so GetAmbientTerm can refresh one term without the
  // others. With the default greys 0.8, 0.5 and 0.2 (w 1), the terms come out as 0, 0.3 and 0.5
  // per channel.
  switch (index) {
    case 0:
      ambientTerm[0] = V(0.25f * (k0.x + k2.x - 2 * k1.x), 0.25f * (k0.y + k2.y - 2 * k1.y),
                         0.25f * (k0.z + k2.z - 2 * k1.z), 1);
      break;
    case 1:
      ambientTerm[1] = V(0.5f * (k0.x - k2.x), 0.5f * (k0.y - k2.y), 0.5f * (k0.z - k2.z), 1);
      break;
    default:
      ambientTerm[2] = V(0.25f * (k0.x + k2.x + 2 * k1.x), 0.25f * (k0.y + k2.y + 2 * k1.y),
                         0.25f * (k0.z + k2.z + 2 * k1.z), 1);
      break;
  }
}

const Vec4& GlobalShaderParams::GetAmbientTerm(uint32_t index) {
  // index must be 0-2, since it selects both the dirty bit and the array slot.
  const uint32_t bit = 1u << index;
  if (ambientDirty & bit) {
    ComputeAmbientTerm(index);
    ambientDirty &= ~bit;
  }
  return ambientTerm[index];
}

const Vec4& GlobalShaderParams::GetAmbientTerm0() { return GetAmbientTerm(0); }
const Vec4& GlobalShaderParams::GetAmbientTerm1() { return GetAmbientTerm(1); }
const Vec4& GlobalShaderParams::GetAmbientTerm2() { return GetAmbientTerm(2); }

void GlobalShaderParams::VertexFloat(uint32_t reg, const Vec4& value) {
  if (writer != nullptr) writer->SetVertexShaderConstantF(reg, &value.x, 1);
}

void GlobalShaderParams::PixelFloat(uint32_t reg, const Vec4& value) {
  if (writer != nullptr) writer->SetPixelShaderConstantF(reg, &value.x, 1);
}

void GlobalShaderParams::VertexBool(uint32_t reg, int32_t value) {
  if (writer != nullptr) writer->SetVertexShaderConstantB(reg, &value, 1);
}

void GlobalShaderParams::PixelBool(uint32_t reg, int32_t value) {
  if (writer != nullptr) writer->SetPixelShaderConstantB(reg, &value);
}

void GlobalShaderParams::Upload() {
  // Each switch is forced to 0 before it is sent, so switch values set on the object beforehand
  // never reach the shaders through Upload. With fixedProjectionSwitch at 0, UploadProjScale sends
  // only its bool and leaves c51 untouched, and UploadFog sends fog off.
  skinningSwitch = 0;
  VertexBool(kVsSkinning, skinningSwitch);
  ambientOcclusionSwitch = 0;
  VertexBool(kVsAmbientOcclusion, ambientOcclusionSwitch);
  VertexFloat(kVsAmbientOcclusionColor, ambientOcclusionColor);
  fixedProjectionSwitch = 0;
  UploadProjScale();
  fogEnable = 0;
  UploadFog();
  frameSwitch = 0;
  UploadFrameVector();
  glareSwitch = 0;
  PixelBool(kPsGlare, glareSwitch);
  depthRangeSwitch = 0;
  PixelBool(kPsDepthRange, depthRangeSwitch);
  UploadScreenParams();
  UploadPassParams();
  UploadFadeColor();
  VertexFloat(kVsOnes0, V(1, 1, 1, 1));
  VertexFloat(kVsOnes1, V(1, 1, 1, 1));
  PixelFloat(kPsOnes, V(1, 1, 1, 1));
  PixelFloat(kPsZeros, V(0, 0, 0, 0));
}

void GlobalShaderParams::UploadLights() {
  for (uint32_t k = 0; k < 4; ++k) {
    VertexFloat(kLightColor0 + 3 * k, lightColor0[k]);
    PixelFloat(kLightColor0 + 3 * k, lightColor0[k]);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    VertexFloat(kLightColor1 + 3 * k, lightColor1[k]);
    PixelFloat(kLightColor1 + 3 * k, lightColor1[k]);
  }
  VertexFloat(kAmbientColor1, ambientColor[1]);
  PixelFloat(kAmbientColor1, ambientColor[1]);
  // Reading through the getters recomputes any dirty term before upload.
  const Vec4 terms[3] = {GetAmbientTerm0(), GetAmbientTerm1(), GetAmbientTerm2()};
  for (uint32_t i = 0; i < 3; ++i) {
    VertexFloat(kAmbientTerms + i, terms[i]);
    PixelFloat(kAmbientTerms + i, terms[i]);
  }
  VertexFloat(kRimColor, rimColor);
  PixelFloat(kRimColor, rimColor);
}

void GlobalShaderParams::UploadWorldViewProjection() {
  if (writer != nullptr) {
    // Sends four registers from c0 out of the transposed cache.
    writer->SetVertexShaderConstantF(kVsWorldViewProjection, GetWorldViewProjection().m[0], 4);
  }
}

// A reference point at or behind the eye leaves c51 as it was.
void GlobalShaderParams::UploadProjScale() {
  VertexBool(kVsFixedProjection, fixedProjectionSwitch);
  if (fixedProjectionSwitch == 0) return;
  Vec4 point = projectionReference;
  point.w = 1.0f;
  // Only the view transforms the point, so depth is its view-space z; a depth of 4 writes (0.25,
  // 0.25, 0, reference w).
  Vec4Transform(point, point, view);
  const float depth = point.z;
  if (depth > 0.0f) {
    VertexFloat(kVsProjScale, V(1.0f / depth, 1.0f / depth, 0.0f, projectionReference.w));
  }
}

void GlobalShaderParams::UploadFog() {
  PixelBool(kPsFog, fogEnable);
  const float span = fogEnd - fogStart;
  // The linear factor (end - d) / span equals end / span + d * (-1 / span). With start 10 and end
  // 200, span is 190 and the register holds (10, 200, 1.053, -0.00526), which gives 1 at d = 10
  // and 0 at d = 200.
  VertexFloat(kVsFog, V(fogStart, fogEnd, fogEnd / span, -1.0f / span));
  PixelFloat(kPsFogColor0, fogColor0);
  PixelFloat(kPsFogColor1, fogColor1);
}

void GlobalShaderParams::GetNearFar(float* nearOut, float* farOut) {
  if (matrixDirty & kDirtyNearFar) {
    const float zScale = projection.m[2][2];
    nearZ = -projection.m[3][2] / zScale;
    // Uses the same recovery as the constructor: [2][2] = f / (f - n) and [3][2] = -n f / (f - n)
    // give back n and f.
    farZ = nearZ * zScale / (zScale - 1.0f);
    matrixDirty &= ~kDirtyNearFar;
  }
  *nearOut = nearZ;
  *farOut = farZ;
}

void GlobalShaderParams::UploadScreenParams() {
  float nearPlane;
  float farPlane;
  GetNearFar(&nearPlane, &farPlane);
  // Sends renderWidth and renderHeight (1280 x 720 by default) rather than the size set by
  // SetScreenSize, along with the nearZ and farZ members just refreshed by GetNearFar.
  VertexFloat(kVsScreenParams,
              V(static_cast<float>(renderWidth), static_cast<float>(renderHeight), nearZ, farZ));
}

void GlobalShaderParams::UploadPassParams() {
  VertexFloat(kVsPassRange, passRange);
  // Reciprocals sit beside the range at c54; the default range (5, 10, 20, 1000) gives (0.2, 0.1,
  // 0.05, 0.001).
  VertexFloat(kVsPassRangeReciprocal,
              V(1.0f / passRange.x, 1.0f / passRange.y, 1.0f / passRange.z, 1.0f / passRange.w));
  // The w lane carries passColor.x, not passColor.w.
  VertexFloat(kVsPassColor, V(passColor.x, passColor.y, passColor.z, passColor.x));
}

void GlobalShaderParams::UploadFrameVector() {
  VertexBool(kVsFrameSwitch, frameSwitch);
  VertexFloat(kFrameVector, frameVector);
  PixelFloat(kFrameVector, frameVector);
}

void GlobalShaderParams::UploadFadeColor() {
  // The three fade rows go in order to c51, c52 and c53.
  for (uint32_t i = 0; i < 3; ++i) PixelFloat(kPsFadeRows + i, fadeColorRows[i]);
}
