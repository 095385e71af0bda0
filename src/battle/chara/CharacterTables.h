#pragma once
// Fixed tables of the battle character: the bones of its 39 body points with their fallbacks,
// the left/right partners, the look-at joint limits, the relative sizes used while held, and the
// segments of the 24 body parts.
#include <cstdint>

#include "core/Vec4.h"

constexpr int32_t kBodyPointCount = 39;
constexpr int32_t kPointMatrixCount = 32;
constexpr int32_t kBodyPartCount = 24;
constexpr int32_t kPushBoxCount = 4;
constexpr int32_t kSizeRecordCount = 28;
constexpr int32_t kSizeRecordFloats = 6;
constexpr int32_t kNodeGroupCount = 6;
constexpr int32_t kGimmickNodeCount = 8;
constexpr int32_t kLookAtLimitCount = 8;

// Bone name of body point i.
const char* BodyPointBone(int32_t point);
// Fallback pairs {point, source}: a point whose bone is absent takes the source's node.
struct BodyPointFallback {
  int32_t point;
  int32_t source;
};
constexpr int32_t kBodyPointFallbackCount = 10;
const BodyPointFallback* BodyPointFallbacks();
// Left/right partner of body point or part i (itself for unpaired ones and outside 0..38).
int32_t MirroredPartIndex(int32_t i);
// Node-group names of the motion skeleton.
const char* NodeGroupName(int32_t group);
// Look-at joint limits: vectors 2j (minimum) and 2j + 1 (maximum) of joint j, radians.
const Vec4* LookAtLimits();
// Relative size of a roster index (1.0 outside 0..18).
float CharacterSize(int32_t characterId);
// The second point of body part i.
int32_t BodyPartPartner(int32_t part);
