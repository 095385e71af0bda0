#pragma once
// One light of a scene, a record of the LightManager's pool. Point and spot lights are turned
// into directional lights per object: ComputeWeight rates the light at an object's bounding
// sphere, and the manager writes the strongest into the shader parameters.
#include <cstdint>

#include "core/Vec4.h"

class Motion;
struct MotionChannels;

enum LightType : int32_t {
  kLightDirectional = 0,
  kLightPoint = 1,
  kLightSpot = 2,
  kLightPointAlt = 3,  // weighed and written exactly like a point light
};

// The attenuation word: bits 0-2 the distance attenuation mode (0 none, 4 the three constants,
// any other a fall-off between a start and an end distance, squared when bit 1 is set), bit 4 the
// primary light.
constexpr uint32_t kLightAttenuationModeMask = 0x7;
constexpr uint32_t kLightAttenuationNone = 0;
constexpr uint32_t kLightAttenuationConstants = 4;
constexpr uint32_t kLightFalloffSquared = 0x2;
constexpr uint32_t kLightPrimary = 0x10;
// The light group of stage objects, and the group that MergeLights blends.
constexpr uint32_t kLightGroupStage = 0x100;

struct alignas(16) LightSource {
  LightSource();

  // Whether the light reaches an object of light mask `mask`.
  bool Reaches(uint32_t mask) const { return ((groupMask ^ invertMask) & mask) != 0; }
  // Rates the light at the sphere (centre in x, y, z, radius in w). 1 when it reaches the sphere,
  // with weight and attenuation stored; 0 when it does not, the weight left as it was.
  int32_t ComputeWeight(const Vec4& sphere);
  // The direction in which the light falls on the sphere's centre (w 0): a directional light's
  // own, else from the light's position toward the centre, normalised unless it has no length.
  Vec4 DirectionTo(const Vec4& sphere) const;
  // A colour with w = its intensity x the attenuation of the last weighing; directional lights
  // have attenuation 1.
  Vec4 AttenuatedColor0() const;
  Vec4 AttenuatedColor1() const;

  Vec4 position;             // point and spot lights
  Vec4 direction;            // the way a directional or spot light shines
  Vec4 color0;               // r, g, b and the intensity in w
  Vec4 color1;               // r, g, b and the intensity in w
  int32_t type;              // LightType; other values are never selected
  uint32_t attenuationMode;  // mode bits and the primary flag
  uint32_t groupMask;
  uint32_t invertMask;  // groups for which membership is inverted
  float c0;             // constant term (mode 4)
  float c1;             // linear term (mode 4), else the distance where the fall-off begins
  float c2;             // quadratic term (mode 4), else the distance where the light is gone
  float innerCone;      // spot: half-angle of full strength, radians
  float outerCone;      // spot: half-angle beyond which the light is gone, radians
  float weight;
  float attenuation;
  LightSource* previous;  // the manager's active list
  LightSource* next;

 private:
  // The fall-off with distance d from the sphere's surface; 0 or less means out of reach.
  float DistanceAttenuation(float d) const;
};
static_assert(sizeof(LightSource) <= 128);

// Luminance of a colour scaled by its intensity (w).
float LightLuminance(const Vec4& color);

// Takes the light's type and the channels an evaluated light motion drives: position, direction,
// colour 0 with its intensity, and the fall-off start and end with the two cone angles, as they
// stand. 1 for a light motion; 0, with nothing changed, for any other motion, none or no light.
int32_t ApplyLightMotion(const Motion* motion, LightSource* light);
// The same from the channels a motion hands out.
int32_t ApplyLightChannels(const MotionChannels* motion, LightSource* light);
