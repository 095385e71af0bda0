#pragma once
// The post-effect parameters a stage chooses, in the blocks its set-up scripts write. While the
// stage loads, the scripts write a staged copy; the stage's start copies all of it into the live
// parameters of the post-effect renderer, and from then on the scripts write those directly.
#include <cstdint>

#include "core/Vec4.h"
#include "graphics/post/PostEffectParams.h"

constexpr int32_t kStageBlurWords = 18;
constexpr int32_t kStageEdgeWords = 10;
constexpr int32_t kStageFilterWords = 11;
constexpr int32_t kStageLayerShadowWords = 12;
constexpr int32_t kStageGradationWords = 19;

struct StagePostEffectBlocks {
  float stageGlare[8];
  float vfxGlare[8];
  // Word 0 blur mode (kept), 1-4 character blur, 5-8 second character blur, 9-10 effect blur,
  // 11-12 common blur, 13-17 radial blur (kept).
  float blur[kStageBlurWords];
  int32_t edgeType;
  float edge[kStageEdgeWords - 1];  // edge words 1..9
  int32_t filterEnable;
  float filter[9];                   // red, green and blue triples
  int32_t filterSecond;
  Vec4 selfShadowColor;
  float layerShadow[kStageLayerShadowWords];
  Vec4 flatShadowColor;
  GradationBlock gradation;  // words 0-15 floats, 16 enable, 17 rebuild, 18 variant
  int32_t depthOfField;
  int32_t depthContrast;
};

class StagePostEffects {
 public:
  static StagePostEffects& Instance();

  // The blocks as the renderer holds them now.
  void ReadLive(StagePostEffectBlocks* out) const;
  // Writes every block into the renderer.
  void WriteLive(const StagePostEffectBlocks& blocks);
  // Live := staged.
  void ApplyStaged() { WriteLive(staged); }

  // Zero when the program starts and never cleared: a block a stage does not stage keeps the
  // values an earlier stage staged.
  StagePostEffectBlocks staged = {};
  // Set while the stage runs: script writes go to the live blocks.
  int32_t started = 0;

 private:
  // Words that the renderer has no field for, kept here so that reading the live blocks back
  // returns what was written.
  float secondCharaBlur_[4] = {};
  float layerShadowGroup2_[4] = {};
};

// Gradation block word i (0..18) as the Setup library addresses it.
float* GradationWord(GradationBlock& block, int32_t word);
