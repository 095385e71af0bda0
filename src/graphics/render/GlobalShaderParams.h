#pragma once
// The frame-wide block behind the fixed shader registers: matrices, lights, ambient, fog, pass and
// fade values, the switches, the render and screen sizes and the writer that uploads record into.
// Constants never go to the device directly: every upload records command words into the
// writer, which always is the current render context's.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

struct RenderCommandWriter;

// Matrix dirty bits: whoever changes a matrix sets the bits that depend on it.
constexpr uint32_t kDirtyWorldView = 0x01;            // world or view changed
constexpr uint32_t kDirtyWorldViewProjection = 0x02;  // world, view or projection changed
constexpr uint32_t kDirtyShadowViewProjection0 = 0x04;
constexpr uint32_t kDirtyShadowViewProjection1 = 0x08;
constexpr uint32_t kDirtyNearFar = 0x10;  // projection changed
constexpr uint32_t kDirtyAllMatrices = 0x1F;
constexpr uint32_t kDirtyAllAmbient = 0x07;  // one bit per ambient term

class GlobalShaderParams {
 public:
  GlobalShaderParams();

  // The screen size of 2D drawing and its projection: pixel (x, y) maps to clip
  // (2x / width - 1, 1 - 2y / height). A size of 0 counts as 1.
  void SetScreenSize(uint32_t width, uint32_t height);
  void SetShadowTexBias0(float width, float height);
  void SetShadowTexBias1(float width, float height);

  // Cached products, recomputed only while their dirty bit is set.
  const Mat44& GetWorldView();
  Mat44 GetWorldViewTransposed();
  const Mat44& GetWorldViewProjection();  // transposed, ready for c0-c3
  const Mat44& GetShadowViewProjection0();
  const Mat44& GetShadowViewProjection1();
  const Vec4& GetAmbientTerm0();
  const Vec4& GetAmbientTerm1();
  const Vec4& GetAmbientTerm2();
  // The projection's near and far planes, recomputed while the near/far dirty bit is set.
  void GetNearFar(float* nearOut, float* farOut);

  // The frame upload, at every frame begin, after a device reset and when the command buffers
  // are created; it switches skinning, ambient occlusion, fixed projection, fog, frame, glare
  // and depth range off.
  void Upload();
  void UploadLights();
  void UploadWorldViewProjection();
  void UploadProjScale();
  void UploadFog();
  void UploadScreenParams();
  void UploadPassParams();
  void UploadFrameVector();
  void UploadFadeColor();

  Mat44 world;
  Mat44 view;
  Mat44 projection;
  Mat44 screenProjection;
  Mat44 previousWorld;
  Mat44 previousView;
  Mat44 previousProjection;
  Vec4 lightDirection[4];
  Vec4 lightColor0[4];
  Vec4 lightColor1[4];
  Vec4 ambientColor[3];
  Vec4 ambientTerm[3];
  Vec4 rimColor;
  float rimStart;
  float rimEnd;
  int32_t brushOverride;
  float brushBlend;
  Vec4 brushOverrideVector;
  int32_t fogEnable;
  float fogStart;
  float fogEnd;
  Vec4 fogColor0;
  Vec4 fogColor1;
  Vec4 elapsed;
  int32_t userFlags[4];
  Vec4 materialOverride[8];
  Mat44 shadowView0;
  Mat44 shadowProjection0;
  Mat44 shadowTexBias0;
  Mat44 shadowView1;
  Mat44 shadowProjection1;
  Mat44 shadowTexBias1;
  Vec4 fadeColorRows[3];
  Vec4 ambientOcclusionColor;
  Vec4 frameVector;
  Vec4 passRange;
  Vec4 passColor;
  Vec4 projectionReference;
  int32_t skinningSwitch;
  int32_t ambientOcclusionSwitch;
  int32_t fixedProjectionSwitch;
  int32_t frameSwitch;
  int32_t glareSwitch;
  int32_t depthRangeSwitch;
  Vec4 glareColor;
  float depthRangeStart;
  float depthRangeEnd;
  uint32_t renderWidth;
  uint32_t renderHeight;
  uint32_t screenWidth;
  uint32_t screenHeight;
  RenderCommandWriter* writer;
  uint32_t matrixDirty;
  uint32_t ambientDirty;
  Mat44 cachedWorldView;
  Mat44 cachedWorldViewProjection;
  Mat44 cachedShadowViewProjection0;
  Mat44 cachedShadowViewProjection1;
  float nearZ;
  float farZ;

 private:
  void VertexFloat(uint32_t reg, const Vec4& value);
  void PixelFloat(uint32_t reg, const Vec4& value);
  void VertexBool(uint32_t reg, int32_t value);
  void PixelBool(uint32_t reg, int32_t value);
  void ComputeAmbientTerm(uint32_t index);
  const Vec4& GetAmbientTerm(uint32_t index);
};
