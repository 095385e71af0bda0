/*
 * Holds the single process-wide snapshot and the constant focus block and colour pair that the
 * per-player records reset from. Take copies the blur values and the shadow colour out of the
 * renderer's parameters. It then resets both player records, which overwrites anything effects had
 * already written there.
 */
#include "battle/vfx/VfxPostEffectSnapshot.h"

#include <cstring>

#include "graphics/post/PostEffectRenderer.h"

namespace {

const float kFocusBlock[kVfxFocusWords] = {0, 0, 0, 0, 6.0f, 3.0f, 6.0f, 3.0f, 1.0f, 0, 0, 0};
const Vec4 kColorPair[2] = {{1, 1, 1, 1}, {1, 1, 1, 0}};

}  // namespace

const float* VfxGlobalFocusBlock() { return kFocusBlock; }
const Vec4* VfxGlobalColorPair() { return kColorPair; }

VfxPostEffectSnapshot& VfxPostEffectSnapshot::Instance() {
  static VfxPostEffectSnapshot snapshot{};
  return snapshot;
}

void VfxPostEffectSnapshot::Take(const PostEffectParams& params) {
  blurMode = params.blurMode;
  for (int32_t i = 0; i < 3; ++i) blurSets[i] = params.blurParams[i];
  radialBlur = params.radialBlur;
  std::memcpy(radialParams, params.radialParams, sizeof radialParams);
  selfShadowColor = params.selfShadowColor;
  for (VfxPlayerEffect& player : players) {
    std::memcpy(player.focus, kFocusBlock, sizeof player.focus);
    player.state = 0;
    player.colors[0] = kColorPair[0];
    player.colors[1] = kColorPair[1];
    player.rememberedFacing = 0;
  }
}
