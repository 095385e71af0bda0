#pragma once
// The props of roster character 9: a steel claw on the right hand and a mask on the face (with
// two cloth bands trailing behind it in the first costume). While held they are meshes of the
// figure itself, on nodes the game shows and hides; knocked away, each flies as a model of its own
// (the costume file's attachment models).
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct ModelSpec;

constexpr int32_t kPropCarrierIndex = 9;

// Adds to the figure's model the nodes that carry the props ("RHOPTION" in the right hand,
// "HEOPTION" before the face, "GIM4" and "GIM5" under them) and the held claw and mask.
void AddHeldProps(ModelSpec& model, int32_t costume);
// The claw as a model of its own: node "RHoption" placing it, "GIM4" its flying and "GIM6" its
// lying shape.
Bytes BuildClawModel(int32_t costume);
// The mask as a model of its own, node "HEoption" placing it; the first costume's carries the
// thirteen band nodes.
Bytes BuildMaskModel(int32_t costume);

// The props' sounds in the carrier's voice sheet: cues 60, 61 and 62 are the claw knocked
// away (a ringing steel clang), landing (a clang and its bounce) and taken back (a swish ending
// on a small steel click); 63, 64 and 65 the same for the mask, in wood (a dry crack, a knock and
// its bounce, a swish ending on a tap).
constexpr uint32_t kPropSoundFirst = 60;
constexpr uint32_t kPropSoundCount = 6;
// The cue's name, null for a cue that is not a prop's.
const char* PropSoundName(uint32_t cue);
// Mono at the given rate; empty for a cue that is not a prop's.
std::vector<float> MakePropSound(uint32_t cue, uint32_t sampleRate);

}  // namespace datagen
