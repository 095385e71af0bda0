/*
 * Fills DrawParams with the default binding flags, the default lens and its precomputed frustum
 * terms.
 */
#include "graphics/render/DrawParams.h"

namespace {

constexpr float kDefaultFov = 0.7853982f;     // pi / 4
constexpr float kDefaultAspect = 1.7777778f;  // 16 / 9
constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 1000.0f;
constexpr float kDefaultNearSquared = 0.01f;

}  // namespace

void DrawParams::InitDefault() {
  flags = kDrawBindTextures | kDrawUseMaterials | kDrawSortByDepth;
  textureList = nullptr;
  materialLibrary = nullptr;
  frustum.fov = kDefaultFov;
  frustum.aspect = kDefaultAspect;
  frustum.nearZ = kDefaultNear;
  frustum.farZ = kDefaultFar;
  frustum.height = 0.2f * TanF(kDefaultFov * 0.5f);
  frustum.width = frustum.height * kDefaultAspect;
  // The side-plane terms of the default lens, with near squared written as 0.01.
  const float horizontal =
      1.0f / SqrtF(frustum.width * frustum.width * 0.25f + kDefaultNearSquared);
  // For the default lens, height is about 0.0828 and width about 0.1473. That gives horizontalCos
  // about 0.805 and horizontalSin about 0.593, whose squares sum to 1.
  frustum.horizontalCos = horizontal * kDefaultNear;
  frustum.horizontalSin = horizontal * frustum.width * 0.5f;
  const float vertical =
      1.0f / SqrtF(frustum.height * frustum.height * 0.25f + kDefaultNearSquared);
  frustum.verticalCos = vertical * kDefaultNear;
  frustum.verticalSin = vertical * frustum.height * 0.5f;
  Mat44Identity(cullView);
  defaultTechnique = 3;
  reserved = 0;
}
