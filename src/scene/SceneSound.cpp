#include "scene/SceneSound.h"

namespace {

float g_categoryVolume = 1.0f;

}  // namespace

void SetAllSoundCategoryVolumes(float volume) {
  if (!(volume >= 0.0f)) volume = 0.0f;  // NaN too
  if (volume > 1.0f) volume = 1.0f;
  g_categoryVolume = volume;
}

float GetAllSoundCategoryVolume() { return g_categoryVolume; }
