#include "tools/datagen/CharacterCameraContent.h"

#include <utility>
#include <vector>

#include "tools/datagen/EmaWriter.h"

namespace datagen {

namespace {

using Keys = std::vector<std::pair<uint16_t, float>>;

// A camera component (0 eye, 1 interest, 2 roll and field of view in degrees) over three keys.
void AddComponent(AnimationSpec& animation, uint8_t component, const float start[3], const float middle[3],
                  const float end[3], int axes) {
  const uint16_t half = kSuperCameraFrames / 2;
  for (int axis = 0; axis < axes; ++axis) {
    animation.tracks.push_back(LinearTrack(0, component, static_cast<uint8_t>(axis),
                                           Keys{{0, start[axis]}, {half, middle[axis]}, {kSuperCameraFrames, end[axis]}},
                                           true));
  }
}

}  // namespace

Bytes BuildCharacterCameraMotions(float height) {
  const float h = height / 1.75f;  // taller fighters get a higher camera
  MotionFileSpec file;
  file.hasSkeleton = false;
  file.rows = 3;
  AnimationSpec swoop;
  swoop.name = "super_camera";
  swoop.kind = 1;
  swoop.frameCount = kSuperCameraFrames + 1;
  const float eye0[3] = {-3.2f, 1.3f * h, 0.0f};
  const float eye1[3] = {-2.2f, 1.2f * h, -1.5f};
  const float eye2[3] = {-1.1f, 1.15f * h, -1.9f};
  AddComponent(swoop, 0, eye0, eye1, eye2, 3);
  const float look0[3] = {0.0f, 0.95f * h, 0.0f};
  const float look1[3] = {0.0f, 1.05f * h, -0.1f};
  const float look2[3] = {0.0f, 1.2f * h, -0.2f};
  AddComponent(swoop, 1, look0, look1, look2, 3);
  const float angles0[3] = {0.0f, 40.0f, 0.0f};
  const float angles1[3] = {-3.0f, 36.0f, 0.0f};
  const float angles2[3] = {-5.0f, 30.0f, 0.0f};
  AddComponent(swoop, 2, angles0, angles1, angles2, 2);
  file.animations.push_back(swoop);

  // The fighter alone, head to foot, from the usual side: the battle camera is not moved to it
  // when the round flow sets it at its start position.
  AnimationSpec solo;
  solo.name = "solo_camera";
  solo.kind = 1;
  solo.frameCount = kSoloPoseFrames + 1;
  const float soloEye[3] = {-3.4f, 1.1f * h, 0.0f};
  const float soloLook[3] = {0.0f, 0.9f * h, 0.0f};
  const float soloAngles[3] = {0.0f, 40.0f, 0.0f};
  const uint8_t axes[3] = {3, 3, 2};
  const float* values[3] = {soloEye, soloLook, soloAngles};
  for (uint8_t component = 0; component < 3; ++component) {
    for (uint8_t axis = 0; axis < axes[component]; ++axis) {
      const float v = values[component][axis];
      solo.tracks.push_back(LinearTrack(0, component, axis, Keys{{0, v}, {kSoloPoseFrames, v}}, true));
    }
  }
  file.animations.push_back(solo);
  return WriteEma(file);
}

}  // namespace datagen
