/*
 * Transforms a sphere's centre into view space and classifies the sphere against the frustum
 * planes.
 */
#include "graphics/render/SphereCulling.h"

int TestSphereInFrustum(const Mat44& world, const Mat44& view, Vec4& viewCentre,
                        const FrustumParams& frustum, const CullSphere& sphere) {
  Vec4 centre{sphere.x, sphere.y, sphere.z, 1.0f};
  Vec4Transform(centre, centre, world);
  Vec4Transform(viewCentre, centre, view);
  const float x = viewCentre.x;
  const float y = viewCentre.y;
  const float z = viewCentre.z;
  const float r = sphere.radius;
  if (z - frustum.nearZ + r < 0.0f) return kSphereOutside;
  if (z - frustum.farZ - r > 0.0f) return kSphereOutside;

  const float distances[4] = {
      frustum.horizontalCos * x + frustum.horizontalSin * z,
      frustum.horizontalSin * z - frustum.horizontalCos * x,
      frustum.verticalSin * z - frustum.verticalCos * y,
      frustum.verticalCos * y + frustum.verticalSin * z,
  };
  bool allClear = true;
  for (float d : distances) {
    // Squares are compared, so a distance counts as past the radius when its magnitude reaches the
    // radius; a negative distance past it means the sphere is fully outside that side.
    const bool beyondRadius = d * d >= sphere.radiusSquared;
    if (d < 0.0f && beyondRadius) return kSphereOutside;
    allClear = allClear && beyondRadius;
  }
  const float margin = sphere.depthMargin;
  // Inside needs every side distance past the radius (negative ones have already returned), and z
  // clearing near and far by depthMargin after adding r.
  if (allClear && z - frustum.nearZ + r >= margin && frustum.farZ - z + r >= margin) {
    return kSphereInside;
  }
  return kSphereCrossing;
}
