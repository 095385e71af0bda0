#pragma once
// The visibility test of a bounding sphere against a view frustum.
#include "core/Mat44.h"
#include "graphics/render/FrustumParams.h"

// The 48-byte culling record of model data: the centre and radius, the squared radius in the
// last lane of the second vector and the depth margin in the last lane of the third.
struct CullSphere {
  float x, y, z, radius;
  float unused0[3];
  float radiusSquared;
  float unused1[3];
  float depthMargin;  // 0 for model draws
};
static_assert(sizeof(CullSphere) == 48);

constexpr int kSphereOutside = 0;
constexpr int kSphereInside = 1;
constexpr int kSphereCrossing = -1;

// Places the sphere's centre by world then view (written to viewCentre) and tests it against the
// near and far planes and the four side planes: 0 outside, 1 inside, -1 crossing a plane.
int TestSphereInFrustum(const Mat44& world, const Mat44& view, Vec4& viewCentre,
                        const FrustumParams& frustum, const CullSphere& sphere);
