/*
 * Derives frustum extents and normalised side-plane terms, either directly or from a perspective
 * matrix.
 */
#include "graphics/render/FrustumParams.h"

void FrustumParams::ComputePlaneTerms() {
  const float horizontal = 1.0f / SqrtF(width * width * 0.25f + nearZ * nearZ);
  horizontalCos = nearZ * horizontal;
  horizontalSin = width * 0.5f * horizontal;
  const float vertical = 1.0f / SqrtF(height * height * 0.25f + nearZ * nearZ);
  verticalCos = nearZ * vertical;
  verticalSin = height * 0.5f * vertical;
}

void FrustumParams::SetFromProjection(const Mat44& p) {
  // Inverts the left-handed terms f / (f - n) and -n f / (f - n) to give back n and f.
  nearZ = -p.m[3][2] / p.m[2][2];
  farZ = -nearZ * p.m[2][2] / (1.0f - p.m[2][2]);
  fov = 2.0f * AtanF(1.0f / p.m[1][1]);
  aspect = p.m[1][1] / p.m[0][0];
  height = TanF(fov * 0.5f) * 2.0f * nearZ;
  width = height * aspect;
  ComputePlaneTerms();
}
