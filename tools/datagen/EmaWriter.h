#pragma once
// Writes "#EMA" motion files: an optional skeleton block and named animations of keyframe
// tracks. Each key's value goes into the animation's value table; a key with tangents stores its
// in-tangent right after the value and its out-tangent after that (or one shared tangent).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/SkeletonWriter.h"

namespace datagen {

struct KeySpec {
  uint16_t frame = 0;
  float value = 0.0f;
  bool tangents = false;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

struct TrackSpec {
  int16_t node = 0;
  uint8_t component = 0;  // skeletal: 0 translation, 1 rotation in degrees, 2 scale
  uint8_t axis = 0;       // 0-3: x, y, z, w
  bool absolute = false;
  std::vector<KeySpec> keys;
  bool wideFrames = false;   // u16 key frames even when every frame fits a byte
  bool wideIndices = false;  // u32 value indices
};

struct AnimationSpec {
  std::string name;
  uint16_t frameCount = 2;
  uint8_t kind = 0;  // 0 skeletal, 1 camera, 2 light, 3 material
  uint8_t lightType = 0;
  std::vector<TrackSpec> tracks;
};

struct MotionFileSpec {
  bool hasSkeleton = true;
  SkeletonSpec skeleton;
  uint16_t rows = 3;
  std::vector<AnimationSpec> animations;
};

Bytes WriteEma(const MotionFileSpec& spec);

// A track with linear keys (no tangents) at the given frames and values.
TrackSpec LinearTrack(int16_t node, uint8_t component, uint8_t axis,
                      const std::vector<std::pair<uint16_t, float>>& keys, bool absolute = false);

}  // namespace datagen
