#pragma once
// The props of roster character 9: a steel claw on the right hand and a mask on the face (with
// two cloth bands trailing behind it in the first costume). While held they are meshes of the
// figure itself, on nodes the game shows and hides; knocked away, each flies as a model of its own
// (the costume file's attachment models).
#include <cstdint>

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

}  // namespace datagen
