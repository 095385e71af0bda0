#pragma once
// The post-effect values effects animate and give back: a copy of the blur parameters and the
// self-shadow colour taken when the effects load, and per player a focus record, a state word
// and a colour record that the character drawing reads, plus the facing a blur-set binding
// last saw.
#include <cstdint>

#include "core/Vec4.h"

struct PostEffectParams;

constexpr int32_t kVfxFocusWords = 12;

struct VfxPlayerEffect {
  float focus[kVfxFocusWords];
  int32_t state;
  Vec4 colors[2];
  int32_t rememberedFacing;
};

struct VfxPostEffectSnapshot {
  int32_t blurMode;
  Vec4 blurSets[3];
  int32_t radialBlur;
  float radialParams[4];
  Vec4 selfShadowColor;
  VfxPlayerEffect players[2];

  // Copies the blur parameters and the self-shadow colour, zeroes the state words and resets the
  // focus and colour records to the global ones.
  void Take(const PostEffectParams& params);
  static VfxPostEffectSnapshot& Instance();
};

// The global focus block and colour pair the per-player records start from.
const float* VfxGlobalFocusBlock();
const Vec4* VfxGlobalColorPair();
