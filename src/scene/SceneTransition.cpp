/*
 * Every transition answers the manager through the base class: Draw passes alpha to the subclass's
 * DrawColour, Update passes it to FadeVolume, and Begin puts every sound category back at full
 * volume. Both colours share one blend that draws a flat full-screen quad.
 */
#include "scene/SceneTransition.h"

#include "core/PackedColor.h"
#include "scene/SceneDraw.h"
#include "scene/SceneSound.h"

namespace {

// A full-screen quad of one colour, blended from `from` toward `to` by alpha.
void DrawBlend(uint32_t from, uint32_t to, float alpha) {
  // From and to differ only in the top byte, so the quad keeps its hue and only that byte moves
  // with alpha.
  PackedColor colour(from);
  colour.BlendToward(PackedColor(to), alpha);
  const uint32_t argb = colour.Argb();
  const uint32_t corners[4] = {argb, argb, argb, argb};
  DrawFullScreenOverlay(corners);
}

}  // namespace

void SceneTransition::Begin() { ResetVolume(); }

void SceneTransition::Draw(float alpha) { DrawColour(alpha); }

void SceneTransition::Update(float alpha) { FadeVolume(alpha); }

void SceneTransition::ResetVolume() { SetAllSoundCategoryVolumes(1.0f); }

void SceneTransition::DrawBlack(float alpha) { DrawBlend(0x00000000u, 0xFF000000u, alpha); }

void SceneTransition::DrawWhite(float alpha) { DrawBlend(0x00FFFFFFu, 0xFFFFFFFFu, alpha); }

void CutTransition::DrawColour(float) {}
void CutTransition::FadeVolume(float) {}

void FadeBlackTransition::DrawColour(float alpha) { DrawBlack(alpha); }
// The picture-only fades leave the volume where Begin set it, at 1.
void FadeBlackTransition::FadeVolume(float) {}

void FadeWhiteTransition::DrawColour(float alpha) { DrawWhite(alpha); }
void FadeWhiteTransition::FadeVolume(float) {}

void FadeBlackSoundTransition::DrawColour(float alpha) { DrawBlack(alpha); }
// At alpha 0.25 the volume is 0.75; at full cover it reaches 0.
void FadeBlackSoundTransition::FadeVolume(float alpha) { SetAllSoundCategoryVolumes(1.0f - alpha); }

void FadeWhiteSoundTransition::DrawColour(float alpha) { DrawWhite(alpha); }
void FadeWhiteSoundTransition::FadeVolume(float alpha) { SetAllSoundCategoryVolumes(1.0f - alpha); }
