#include "graphics/post/PostEffectParams.h"

#include <cstring>

// memset zeroes every field, including the nested gradation block, and the lines below write only
// the non-zero defaults. Fields not named, such as radialBlur, colorFilter and gradation.enable,
// therefore stay 0.
void PostEffectParams::Reset() {
  std::memset(this, 0, sizeof *this);
  reflectionHeight = -1.1f;
  glareScale = 2.0f;
  glareStep = 2.0f;
  glareWeight = 0.9f;
  const float background[8] = {1, 1, 3, 1, 1, 1, 1, 1};
  const float vfx[8] = {1.5f, 1.5f, 0.9f, 1, 0.85f, 1, 1, 1};
  std::memcpy(glareBackground, background, sizeof background);
  std::memcpy(glareVfx, vfx, sizeof vfx);
  blurMode = 1;
  blurParams[0] = Vec4{0.001f, 2.0f, 1.0f, 1.0f};
  blurParams[1] = Vec4{0.001f, 2.0f, 1.0f, 1.0f};
  blurParams[2] = Vec4{0.001f, 2.0f, 1.0f, 20.0f};
  edgeType = 3;
  edgeWidth = 1.5f;
  edgeParam2 = 0.2f;
  edgeColor[0] = 0.4f;
  edgeColor[1] = 0.2f;
  edgeColor[2] = 0.13f;
  edgeWord0 = 1.0f;
  edgeWord1 = 150.0f;
  edgeParam3 = 0.0f;
  edgeQuadOffset = -0.5f;
  const float low[3] = {0.11f, 0.12f, 0.0f};
  const float high[3] = {0.8f, 0.9f, 1.3f};
  const float outLow[3] = {0.4f, 0.4f, 0.4f};
  std::memcpy(filterLow, low, sizeof low);
  std::memcpy(filterHigh, high, sizeof high);
  std::memcpy(filterOutLow, outLow, sizeof outLow);
  selfShadowColor = Vec4{0.5f, 0.5f, 0.5f, 0};
  shadowDistances[0] = Vec4{7, 10, 20, 1000};
  shadowDistances[1] = Vec4{7, 10, 20, 1000};
  shadowColor = Vec4{0.5f, 0.5f, 0.5f, 0};
  depthNear = 0.1f;
  depthFar = 20.0f;
  for (int i = 0; i < 8; ++i) {
    // Spreads eight grey levels evenly from 0.2 to 1.0, e.g. i = 3 gives 0.2 + 0.8 × 3/7 ≈ 0.543.
    const float v = 0.2f + 0.8f * static_cast<float>(i) / 7.0f;
    colorTable[i] = Vec4{v, v, v, 0};
  }
  colorTableWord = 1;
  gradation.word1 = 1.0f;
  gradation.angle = 90.0f;
  gradation.colorA = Vec4{1, 1, 1, 0};
  gradation.colorB = Vec4{1, 1, 1, 1};
  // The four corners run round the full -1..1 square starting at (1,-1), each vertex opaque white.
  const float corners[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    gradation.vertices[i] = {corners[i][0], corners[i][1], 0, 0xFFFFFFFFu};
  }
  const float entries[8] = {1, 1, 6, 3, 6, 3, 1, 1};
  std::memcpy(battleEntries, entries, sizeof entries);
}
