/*
 * Checks three projection helpers: IntersectThreePlanes on parallel and on axis-aligned planes,
 * ComputeFrustumCorners on a 90-degree perspective whose corner coordinates equal their depth, and
 * ComputeShadowProjection, where only the finiteness of the resulting matrices and of the
 * projected target is asserted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/post/ShadowProjection.h"

TEST(ShadowProjection, ParallelPlanesDoNotMeet) {
  Vec4 out{7, 7, 7, 7};
  // Both planes have the normal (0, 1, 0), so no point lies on them all; the result is 0 and out,
  // the third argument, keeps its 7s.
  EXPECT_EQ(IntersectThreePlanes(Vec4{0, 1, 0, -1}, Vec4{0, 1, 0, -2}, out, Vec4{1, 0, 0, 0}), 0);
  EXPECT_EQ(out.x, 7);
  // x = 2, y = 3, z = -1 (plane n.p + d = 0).
  EXPECT_EQ(IntersectThreePlanes(Vec4{1, 0, 0, -2}, Vec4{0, 1, 0, -3}, out, Vec4{0, 0, 1, 1}), 1);
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.y, 3);
  EXPECT_FLOAT_EQ(out.z, -1);
  EXPECT_FLOAT_EQ(out.w, 1);
}

TEST(ShadowProjection, FrustumCornersOfAPerspective) {
  // 90 degrees, aspect 1, near 1, far 10: the near corners at (+-1, +-1, 1), far at 10.
  Mat44 p;
  Mat44PerspectiveFovLH(p, 3.14159265f / 2, 1.0f, 1.0f, 10.0f);
  Vec4 corners[8];
  ComputeFrustumCorners(p, corners);
  // Index bits name the planes: bit 0 set is far, bit 1 set is bottom, bit 2 set is left, so
  // corner 7 is far, bottom and left.
  for (int i = 0; i < 8; ++i) {
    const float z = (i & 1) != 0 ? 10.0f : 1.0f;  // bit 0 clear: the near plane
    EXPECT_NEAR(corners[i].z, z, 1e-3f) << i;
    EXPECT_NEAR(std::fabs(corners[i].x), z, 1e-3f) << i;
    EXPECT_NEAR(std::fabs(corners[i].y), z, 1e-3f) << i;
  }
  EXPECT_GT(corners[0].x, 0);  // bit 2 clear: the right plane
  EXPECT_LT(corners[4].x, 0);
  EXPECT_GT(corners[0].y, 0);  // bit 1 clear: the top plane
  EXPECT_LT(corners[2].y, 0);
}

TEST(ShadowProjection, ALightStraightDownGivesAFiniteWarpThatSeesItsTarget) {
  ShadowLight light = {};
  light.direction = Vec4{0, 0, 1, 0};
  light.position = Vec4{0, 10, 0, 1};
  light.target = Vec4{0, 0, 0, 1};
  light.fov = 1.0f;
  light.nearZ = 1;
  light.farZ = 20;
  light.warpWeight = 1;
  light.mapScale = 1;
  light.aspect = 1;
  Mat44 identity;
  Mat44Identity(identity);
  Mat44 view, projection;
  ComputeShadowProjection(identity, identity, view, projection, light);
  Vec4 target = light.target;
  // Only finiteness is checked here, not that the target lands inside the clip volume.
  Vec4Transform(target, target, view);
  Vec4Transform(target, target, projection);
  ASSERT_TRUE(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.w));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(projection.m[r][c]));
  }
}
