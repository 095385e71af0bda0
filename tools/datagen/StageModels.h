#pragma once
// The objects of the sample stages, as model, material and motion files for a stage pack: a
// tiled floor, the sky or far walls round it, a backdrop wall with buildings or pillars before
// it, a flag whose cloth hangs from a swinging bone, a lamp, and the spectators (the sample
// figure with a neck, head and eyes for look-at and blinking).
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"

namespace datagen {

struct StageLook;

// Entry 0 floor tiles, 1 backdrop, 2 cloth, 3 white, 4 sky.
Bytes StageObjectTextures(const StageLook& look);
ModelSpec StageFloorModel();
// The stage's surroundings, so that a camera looking any way from the fighters meets no void: a
// box round the stage whose walls and ceiling are sky (outdoors) or far walls (indoors), on
// ground that carries the floor's tiles out from its edge to the walls.
ModelSpec StageSkyModel();
ModelSpec StageBackdropModel(const StageLook& look);
ModelSpec StageFlagModel();
MotionFileSpec StageFlagMotion();
// "Flicker": a warm point light 3.2 above its place whose brightness stutters, over 24 frames.
MotionFileSpec StageLampFlickerMotion();
ModelSpec StageLampModel();
ModelSpec StagePostModel();
ModelSpec StageSpectatorModel();
MotionFileSpec StageSpectatorMotion();
std::vector<MaterialSpec> StageObjectMaterials(const StageLook& look);

}  // namespace datagen
