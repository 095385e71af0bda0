/*
 * Copies the stage's post-effect settings between the flat blocks that scripts address and the
 * fields of the post-effect renderer's parameters. ReadLive gathers the renderer's current values
 * into a StagePostEffectBlocks, and WriteLive scatters a block set back using the same word
 * positions. The words the renderer has no field for, the second character blur and the last four
 * layer-shadow words, live in this singleton's private arrays instead. Instance creates the
 * singleton on first use, and it also holds the staged copy that ApplyStaged writes.
 */
#include "battle/stage/StagePostEffects.h"

#include <cstring>

#include "graphics/post/PostEffectRenderer.h"

StagePostEffects& StagePostEffects::Instance() {
  static StagePostEffects instance;
  return instance;
}

// The static_assert ties words 0-15 to the floats in front of enable, so word 16 lands on enable
// and words 17-18 on the fields after it. Any word outside 0..18 gives null.
float* GradationWord(GradationBlock& block, int32_t word) {
  static_assert(offsetof(GradationBlock, enable) == 16 * sizeof(float));
  if (word < 0 || word >= kStageGradationWords) return nullptr;
  return reinterpret_cast<float*>(&block) + word;
}

void StagePostEffects::ReadLive(StagePostEffectBlocks* out) const {
  PostEffectRenderer& renderer = PostEffectRenderer::Instance();
  const PostEffectParams& p = renderer.params;
  std::memcpy(out->stageGlare, p.glareBackground, sizeof out->stageGlare);
  std::memcpy(out->vfxGlare, p.glareVfx, sizeof out->vfxGlare);
  float* b = out->blur;
  // Words 1-4 are the four floats starting at blurParams[1]. WriteLive reverses the same copy.
  b[0] = static_cast<float>(p.blurMode);
  std::memcpy(b + 1, &p.blurParams[1], 4 * sizeof(float));
  // Words 5-8 have no renderer field and are returned from the private copy that WriteLive stored.
  std::memcpy(b + 5, secondCharaBlur_, 4 * sizeof(float));
  b[9] = p.blurParams[2].x;
  b[10] = p.blurParams[2].y;
  b[11] = p.blurParams[0].x;
  b[12] = p.blurParams[0].y;
  b[13] = static_cast<float>(p.radialBlur);
  std::memcpy(b + 14, p.radialParams, 4 * sizeof(float));
  out->edgeType = p.edgeType;
  const float edge[9] = {p.edgeWidth,   p.edgeParam2, p.edgeColor[0],  p.edgeColor[1], p.edgeColor[2],
                         p.edgeWord0,   p.edgeWord1,  p.edgeQuadOffset, p.edgeParam3};
  std::memcpy(out->edge, edge, sizeof edge);
  out->filterEnable = p.colorFilter;
  // Each channel takes three consecutive words: low, high and output low. For example, green's
  // high value is word 4.
  for (int c = 0; c < 3; ++c) {
    out->filter[c * 3 + 0] = p.filterLow[c];
    out->filter[c * 3 + 1] = p.filterHigh[c];
    out->filter[c * 3 + 2] = p.filterOutLow[c];
  }
  out->filterSecond = p.filterMask;
  out->selfShadowColor = p.selfShadowColor;
  // The first 8 words come from shadowDistances and the last 4 from the private array.
  std::memcpy(out->layerShadow, &p.shadowDistances[0], 8 * sizeof(float));
  std::memcpy(out->layerShadow + 8, layerShadowGroup2_, 4 * sizeof(float));
  out->flatShadowColor = p.shadowColor;
  out->gradation = p.gradation;
  out->depthOfField = renderer.switches.depthOfField;
  out->depthContrast = renderer.switches.depthContrast;
}

void StagePostEffects::WriteLive(const StagePostEffectBlocks& in) {
  PostEffectRenderer& renderer = PostEffectRenderer::Instance();
  PostEffectParams& p = renderer.params;
  std::memcpy(p.glareBackground, in.stageGlare, sizeof in.stageGlare);
  std::memcpy(p.glareVfx, in.vfxGlare, sizeof in.vfxGlare);
  const float* b = in.blur;
  // Mode words travel as floats and are truncated back to integers here. A blur mode written as
  // 2.7 becomes 2.
  p.blurMode = static_cast<int32_t>(b[0]);
  std::memcpy(&p.blurParams[1], b + 1, 4 * sizeof(float));
  std::memcpy(secondCharaBlur_, b + 5, 4 * sizeof(float));
  p.blurParams[2].x = b[9];
  p.blurParams[2].y = b[10];
  p.blurParams[0].x = b[11];
  p.blurParams[0].y = b[12];
  p.radialBlur = static_cast<int32_t>(b[13]);
  std::memcpy(p.radialParams, b + 14, 4 * sizeof(float));
  p.edgeType = in.edgeType;
  p.edgeWidth = in.edge[0];
  p.edgeParam2 = in.edge[1];
  p.edgeColor[0] = in.edge[2];
  p.edgeColor[1] = in.edge[3];
  p.edgeColor[2] = in.edge[4];
  p.edgeWord0 = in.edge[5];
  p.edgeWord1 = in.edge[6];
  p.edgeQuadOffset = in.edge[7];
  p.edgeParam3 = in.edge[8];
  p.colorFilter = in.filterEnable;
  for (int c = 0; c < 3; ++c) {
    p.filterLow[c] = in.filter[c * 3 + 0];
    p.filterHigh[c] = in.filter[c * 3 + 1];
    p.filterOutLow[c] = in.filter[c * 3 + 2];
  }
  p.filterMask = in.filterSecond;
  p.selfShadowColor = in.selfShadowColor;
  std::memcpy(&p.shadowDistances[0], in.layerShadow, 8 * sizeof(float));
  std::memcpy(layerShadowGroup2_, in.layerShadow + 8, 4 * sizeof(float));
  p.shadowColor = in.flatShadowColor;
  p.gradation = in.gradation;
  renderer.switches.depthOfField = in.depthOfField;
  renderer.switches.depthContrast = in.depthContrast;
}
