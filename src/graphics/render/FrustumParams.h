#pragma once
// The extents of a view frustum and the normalised side-plane terms a visibility test dots a
// view-space point with: (x, z) against the horizontal pair, (y, z) against the vertical pair.
#include "core/Mat44.h"

struct FrustumParams {
  float width;   // at the near plane: height x aspect
  float height;  // at the near plane: 2 x near x tan(fov / 2)
  float nearZ;
  float farZ;
  float horizontalCos;  // near / sqrt(width^2 / 4 + near^2)
  float horizontalSin;  // (width / 2) / sqrt(width^2 / 4 + near^2)
  float verticalCos;
  float verticalSin;
  float aspect;
  float fov;  // vertical, radians

  // Terms 5 to 8 from width, height and near.
  void ComputePlaneTerms();
  // Recovers the lens from a left-handed perspective matrix, then the extents and the terms.
  void SetFromProjection(const Mat44& p);
};
static_assert(sizeof(FrustumParams) == 40);
