#pragma once
// The sample fighters' camera motions (their common file's motion set 2): a super move swoops
// the battle camera from the usual side view round to a close view of the fighter's face while
// it gathers itself, and the continue and game-over poses hold a side view of the fighter alone.
#include <cstdint>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

// Frames of the super move's camera swoop (script frames 0 to this).
constexpr uint16_t kSuperCameraFrames = 24;
// Animation index of the swoop in motion set 2.
constexpr uint16_t kSuperCameraAnimation = 0;
// Frames of the continue and game-over poses, and the animation index of their view.
constexpr uint16_t kSoloPoseFrames = 90;
constexpr uint16_t kSoloCameraAnimation = 1;

// The "#EMA" file of camera animations, in the fighter's own space (the fighter faces local -z,
// the usual camera side is local -x, y up); the camera places it at the fighter.
Bytes BuildCharacterCameraMotions(float height);

}  // namespace datagen
