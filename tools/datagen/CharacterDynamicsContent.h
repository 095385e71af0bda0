#pragma once
// The swinging parts of the sample roster: every fighter wears a ponytail; the first costume adds
// the two tails of a knotted belt, the second the two ends of a scarf. Each part is a strand of
// extra skeleton nodes below a body node, drawn as tapering boxes skinned to those nodes, and
// simulated by the costume's "#BSR" dynamics block.
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/FigureMesh.h"
#include "tools/datagen/SkeletonWriter.h"

namespace datagen {

struct CharacterLook;

// Appends the costume's strand nodes (and their mirror records) to a skeleton that holds the
// body nodes. `scale` is the figure's height over 1.75 m.
void AddStrandNodes(SkeletonSpec& skeleton, float scale, int32_t costume);
// Adds the strands' boxes to the mesh and returns the sub-part that draws them (its palette the
// strand nodes); the skeleton must hold the strand nodes.
SubPartSpec AddStrandMeshes(MeshBuilder& mesh, const SkeletonSpec& skeleton, float scale, int32_t costume);
// The costume's "#BSR" block.
Bytes BuildDynamicsBlock(const CharacterLook& look, int32_t costume);

}  // namespace datagen
