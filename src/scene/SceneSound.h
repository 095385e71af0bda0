#pragma once
// The one sound control the scene transitions use: the volume of every sound category at once
// (clamped to 0..1). The value is kept here; the sound mixer applies it to the playing sounds
// once it is part of the program.
void SetAllSoundCategoryVolumes(float volume);
float GetAllSoundCategoryVolume();
