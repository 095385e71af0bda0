#pragma once
// Ambience of the sample stages, run by the stage scripts through the Effect library: snow
// falling over the snowy yards, embers rising from the lamps of the streets, leaves blown across
// the temple courts by the wind. Each look gets its particle data, the material and the two
// textures (a soft dot and a leaf) as stage pack entries, and the lines of its set-up script.
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/EmeWriter.h"

namespace datagen {

EmeSpec StageSnowParticles();
EmeSpec StageEmberParticles();
EmeSpec StageLeafParticles();
// The material of the ambience: the particle program.
Bytes StageAmbienceMaterials();
// Entry 0 a soft dot, entry 1 a leaf.
Bytes StageAmbienceTextures();

// The particle data entry of a look's kind ("snow.eme", "embers.eme", "leaves.eme"), or null for
// the training room, which has no ambience.
const char* StageAmbienceEntry(int kind);
Bytes StageAmbienceParticles(int kind);
// The set-up script lines that start the ambience of a kind (after the lamps are placed).
std::string StageAmbienceScript(int kind);

}  // namespace datagen
