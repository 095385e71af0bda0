/*
 * Works out how strongly one light reaches an object's bounding sphere and from which way, and
 * loads light parameters from evaluated motions. ComputeWeight stores a weight and an attenuation
 * on the light; DirectionTo and the attenuated-colour getters read them, so they reflect the
 * sphere of the last ComputeWeight call.
 */
#include "graphics/view/LightSource.h"

#include "graphics/model/Motion.h"
#include "graphics/model/MotionChannels.h"

namespace {

constexpr float kTinyRange = 1.1920929e-7f;

float Max(float a, float b) { return a > b ? a : b; }

}  // namespace

// A directional light pointing down, colour 0 white at full intensity, colour 1 black, every
// group-mask bit set.
LightSource::LightSource()
    : position{0.0f, 0.0f, 0.0f, 1.0f},
      direction{0.0f, -1.0f, 0.0f, 0.0f},
      color0{1.0f, 1.0f, 1.0f, 1.0f},
      color1{0.0f, 0.0f, 0.0f, 0.0f},
      type(kLightDirectional),
      attenuationMode(0),
      groupMask(0xFFFFFFFFu),
      invertMask(0),
      c0(1.0f),
      c1(0.0f),
      c2(0.0f),
      innerCone(0.0f),
      outerCone(0.0f),
      weight(0.0f),
      attenuation(0.0f),
      previous(nullptr),
      next(nullptr) {}

float LightLuminance(const Vec4& color) {
  // Rec. 601 luma weights scaled by intensity: white with w 0.5 gives 0.5.
  return (0.299f * color.x + 0.587f * color.y + 0.114f * color.z) * color.w;
}

float LightSource::DistanceAttenuation(float d) const {
  const uint32_t mode = attenuationMode & kLightAttenuationModeMask;
  if (mode == kLightAttenuationNone) return 1.0f;
  if (mode == kLightAttenuationConstants) {
    // Inside the sphere d is negative and counts as 0; c0 1, c1 0.5, c2 0 and d 2 give 1 / (1 + 1)
    // = 0.5.
    const float outside = Max(d, 0.0f);
    return 1.0f / (c0 + c1 * outside + c2 * outside * outside);
  }
  // Here c1 and c2 are the fall-off start and end: start 2, end 6 and d 4 give u 0.5, so 0.5
  // linear or 0.75 squared.
  const float start = c1;
  const float end = c2;
  if (d <= start) return 1.0f;
  if (d >= end) return 0.0f;
  const float range = end - start;
  const float u = (range <= kTinyRange && range >= -kTinyRange) ? 1.0f : (d - start) / range;
  return (mode & kLightFalloffSquared) ? 1.0f - u * u : 1.0f - u;
}

int32_t LightSource::ComputeWeight(const Vec4& sphere) {
  const float radius = sphere.w;
  switch (type) {
    case kLightDirectional:
      weight = LightLuminance(color0);
      attenuation = 1.0f;
      return 1;
    case kLightPoint:
    case kLightPointAlt: {
      // The distance to the sphere's nearest surface point, so a light reaching any part of the
      // sphere counts.
      const float a = DistanceAttenuation(Vec3Distance(sphere, position) - radius);
      if (!(a > 0.0f)) return 0;
      attenuation = a;
      weight = Max(LightLuminance(color0), LightLuminance(color1)) * a;
      return 1;
    }
    case kLightSpot: {
      Vec4 toCentre{sphere.x - position.x, sphere.y - position.y, sphere.z - position.z, 0.0f};
      Vec4 unit;
      const float distance = Vec4Normalize(unit, toCentre);
      const float c = Vec3Dot(direction, unit);
      const float cosOuter = CosF(outerCone);
      if (c <= cosOuter) return 0;
      const float cosInner = CosF(innerCone);
      // Cones of 0.2 and 0.4 have cosines 0.980 and 0.921; c 0.95 gives a cone factor of about
      // 0.49, and an inner cone not smaller than the outer gives 1 throughout.
      const float edge = cosInner - cosOuter;
      // Inside the inner cone the light is whole; towards the outer cone it fades evenly.
      const float cone = (edge > 0.0f && c < cosInner) ? (c - cosOuter) / edge : 1.0f;
      const float a = DistanceAttenuation(distance - radius);
      if (!(a > 0.0f)) return 0;
      attenuation = a * cone;
      weight = Max(LightLuminance(color0), LightLuminance(color1)) * a * cone;
      return 1;
    }
    default:
      return 0;
  }
}

Vec4 LightSource::DirectionTo(const Vec4& sphere) const {
  if (type == kLightDirectional) return direction;
  const Vec4 toCentre{sphere.x - position.x, sphere.y - position.y, sphere.z - position.z, 0.0f};
  Vec4 unit;
  Vec4Normalize(unit, toCentre);
  return unit;
}

Vec4 LightSource::AttenuatedColor0() const {
  return Vec4{color0.x, color0.y, color0.z, color0.w * attenuation};
}

Vec4 LightSource::AttenuatedColor1() const {
  return Vec4{color1.x, color1.y, color1.z, color1.w * attenuation};
}

int32_t ApplyLightMotion(const Motion* motion, LightSource* light) {
  if (motion == nullptr) return 0;
  const MotionChannels channels = motion->Channels();
  return ApplyLightChannels(&channels, light);
}

int32_t ApplyLightChannels(const MotionChannels* motion, LightSource* light) {
  if (motion == nullptr || light == nullptr || motion->kind != kMotionLight ||
      motion->rows == nullptr) {
    return 0;
  }
  // The type is taken even when no component flag is set.
  light->type = motion->lightType;
  if (motion->HasComponent(0)) light->position = motion->Component(0);
  if (motion->HasComponent(1)) light->direction = motion->Component(1);
  if (motion->HasComponent(2)) light->color0 = motion->Component(2);
  if (motion->HasComponent(3)) {
    const Vec4& range = motion->Component(3);  // fall-off start and end, inner and outer cone
    // These overwrite c1 and c2, which the constants mode reads as linear and quadratic
    // coefficients.
    light->c1 = range.x;
    light->c2 = range.y;
    light->innerCone = range.z;
    light->outerCone = range.w;
  }
  return 1;
}
