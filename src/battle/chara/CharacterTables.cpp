/*
 * Serves fixed per-character tables by index: bone names of the body points, fallback pairs for
 * absent bones, node-group names, look-at limits, relative sizes and body-part partners. Outside
 * their ranges, the index lookups return null, 1.0 or the index itself rather than reading past an
 * array. The fallback and limit tables are returned whole, so callers must keep to
 * kBodyPointFallbackCount and kLookAtLimitCount.
 */
#include "battle/chara/CharacterTables.h"

namespace {

const char* const kBones[kBodyPointCount] = {
    "WAIST",  "STOMACH", "CHEST",    "HEAD",     "LARM1",     "LARM2",     "LHANDROT", "LHN",
    "LLEG1",  "LLEG2",   "LFOOT",    "LFN",      "RARM1",     "RARM2",     "RHANDROT", "RHN",
    "RLEG1",  "RLEG2",   "RFOOT",    "RFN",      "LHOPTION",  "LFOOT",     "RHOPTION", "RFOOT",
    "NECK",   "TRS",     "FACE_LEYE", "FACE_REYE", "LND",     "WAN",       "HEN",      "HEOPTION",
    "LARMEFF", "RARMEFF", "LLEGEFF", "RLEGEFF",  "TRS",       "TRS",       "HEN",
};

const BodyPointFallback kFallbacks[kBodyPointFallbackCount] = {
    {20, 6}, {22, 14}, {21, 10}, {23, 18}, {26, 3}, {27, 3}, {28, 25}, {29, 0}, {30, 3}, {31, 3},
};

const char* const kGroups[kNodeGroupCount] = {"BODY", "HEAD", "LARM", "LLEG", "RARM", "RLEG"};

// Converts degrees to radians, so the limits below can be written in degrees.
constexpr float kDegree = 0.017453292f;
// Each joint has a minimum then a maximum vector on x, y and z. The last two joints allow no z
// rotation.
const Vec4 kLimits[kLookAtLimitCount] = {
    {-5.625f * kDegree, -60 * kDegree, -10 * kDegree, 0}, {15 * kDegree, 60 * kDegree, 10 * kDegree, 0},
    {-2.5f * kDegree, -60 * kDegree, -10 * kDegree, 0},   {52.5f * kDegree, 60 * kDegree, 10 * kDegree, 0},
    {-25 * kDegree, -45 * kDegree, 0, 0},                 {17 * kDegree, 25 * kDegree, 0, 0},
    {-25 * kDegree, -25 * kDegree, 0, 0},                 {17 * kDegree, 45 * kDegree, 0, 0},
};

const float kSizes[19] = {1.0f,     1.004925f, 0.961053f, 0.914531f, 1.068454f, 1.16479f, 1.000732f,
                          0.989355f, 1.11295f, 1.068454f, 1.124282f, 1.057916f, 1.058416f, 0.843606f,
                          0.905787f, 0.935035f, 0.935035f, 1.019924f, 0.995878f};

// Part 2 gives point 24 (NECK). Parts 0, 3, 6, 10, 14, 18 and 20 to 23 give their own index.
const int32_t kPartPartners[kBodyPartCount] = {0,  2,  24, 3,  5,  6,  6,  7,  9,  10, 10, 11,
                                               13, 14, 14, 15, 17, 18, 18, 19, 20, 21, 22, 23};

}  // namespace

const char* BodyPointBone(int32_t point) {
  return point >= 0 && point < kBodyPointCount ? kBones[point] : nullptr;
}

const BodyPointFallback* BodyPointFallbacks() { return kFallbacks; }

int32_t MirroredPartIndex(int32_t i) {
  // Points 4..11 are the left limbs and 12..19 the right ones in the same order, so an offset of 8
  // swaps them: 5 (LARM2) maps to 13 (RARM2).
  if (i >= 4 && i <= 11) return i + 8;
  if (i >= 12 && i <= 19) return i - 8;
  switch (i) {
    case 20: return 22;
    case 22: return 20;
    case 21: return 23;
    case 23: return 21;
    case 26: return 27;
    case 27: return 26;
    case 32: return 33;
    case 33: return 32;
    case 34: return 35;
    case 35: return 34;
    default: return i;
  }
}

const char* NodeGroupName(int32_t group) {
  return group >= 0 && group < kNodeGroupCount ? kGroups[group] : nullptr;
}

const Vec4* LookAtLimits() { return kLimits; }

float CharacterSize(int32_t characterId) {
  return characterId >= 0 && characterId < 19 ? kSizes[characterId] : 1.0f;
}

int32_t BodyPartPartner(int32_t part) {
  return part >= 0 && part < kBodyPartCount ? kPartPartners[part] : part;
}
