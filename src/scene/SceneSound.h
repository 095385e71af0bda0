#pragma once
// The one sound control the scene transitions use: the volume of every sound category at once
// (categories 0 to 7 of the mixer, clamped to 0..1), applied to the sounds in progress.
void SetAllSoundCategoryVolumes(float volume);
float GetAllSoundCategoryVolume();
