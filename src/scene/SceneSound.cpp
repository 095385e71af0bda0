/*
 * Forwards the all-category volume to the sound mixer; the getter reads category 0 only.
 */
#include "scene/SceneSound.h"

#include "sound/SoundMixer.h"

void SetAllSoundCategoryVolumes(float volume) {
  SoundMixer::SetCategoryVolume(SoundMixer::kCategoriesUpTo7, volume);
}

float GetAllSoundCategoryVolume() { return SoundMixer::GetCategoryVolume(0); }
