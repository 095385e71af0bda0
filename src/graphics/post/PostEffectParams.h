#pragma once
// The values that steer the post-effect passes, written by the stage set-up, stage scripts and
// the post-effect script library, and the five switches that gate passes.
#include <cstdint>

#include "core/Vec4.h"

struct GradationBlock {
  float positionX, positionY;
  float word0, word1;
  float angle;  // degrees
  float words[3];
  Vec4 colorA;
  Vec4 colorB;
  int32_t enable;
  int32_t rebuild;
  int32_t backgroundOnly;
  struct Vertex {
    float x, y, z;
    uint32_t color;
  } vertices[4];
};

struct PostEffectParams {
  float reflectionHeight;
  float glareScale, glareStep, glareWeight;
  float glareBackground[8];
  float glareVfx[8];
  int32_t word0;
  int32_t blurMode;
  Vec4 blurParams[3];
  int32_t radialBlur;
  float radialParams[4];
  int32_t edgeType;
  float edgeWidth, edgeParam2;
  float edgeColor[3];
  float edgeWord0, edgeWord1, edgeParam3, edgeQuadOffset;
  int32_t colorFilter;
  float filterLow[3], filterHigh[3], filterOutLow[3];
  float filterPair[2];
  int32_t filterMask;
  Vec4 selfShadowColor;
  Vec4 shadowDistances[2];
  Vec4 shadowColor;
  float depthNear, depthFar;
  Vec4 colorTable[8];
  int32_t colorTableWord;
  GradationBlock gradation;
  float battleEntries[8];

  void Reset();
};

struct PostEffectSwitches {
  int32_t sceneBlur;
  int32_t depthOfField;
  int32_t depthContrast;
  int32_t nearBlur;
  int32_t flatShadow;
};
