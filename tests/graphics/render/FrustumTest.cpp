/*
 * Tests the default lens of DrawParams, the recovery of a lens from a left-handed perspective
 * matrix, and the inside, crossing and outside results of TestSphereInFrustum. It also checks how
 * world and view move the centre and how a depth margin shifts the verdict.
 */
#include <gtest/gtest.h>

#include "graphics/render/DrawParams.h"
#include "graphics/render/SphereCulling.h"

namespace {

// Fills radiusSquared alongside the radius, and the empty initialiser leaves depthMargin at zero.
CullSphere Sphere(float x, float y, float z, float r) {
  CullSphere s{};
  s.x = x;
  s.y = y;
  s.z = z;
  s.radius = r;
  s.radiusSquared = r * r;
  return s;
}

}  // namespace

TEST(DrawParams, DefaultLens) {
  DrawParams params;
  params.InitDefault();
  EXPECT_EQ(params.flags, 7u);
  EXPECT_EQ(params.textureList, nullptr);
  EXPECT_EQ(params.defaultTechnique, 3u);
  const FrustumParams& f = params.frustum;
  EXPECT_FLOAT_EQ(f.fov, 0.7853982f);
  EXPECT_FLOAT_EQ(f.height, 0.2f * 0.41421356f);
  EXPECT_FLOAT_EQ(f.width, f.height * 16 / 9);
  // The terms are the normalised side-plane components.
  EXPECT_NEAR(f.horizontalCos * f.horizontalCos + f.horizontalSin * f.horizontalSin, 1.0f, 1e-5f);
  EXPECT_NEAR(f.verticalSin / f.verticalCos, f.height * 0.5f / f.nearZ, 1e-5f);
  EXPECT_EQ(params.cullView.m[3][3], 1.0f);
}

TEST(FrustumParams, SetFromProjectionRecoversTheLens) {
  DrawParams params;
  params.InitDefault();
  const float yScale = 1.0f / TanF(0.7853982f * 0.5f);
  Mat44 p{};
  p.m[0][0] = yScale / 1.7777778f;
  p.m[1][1] = yScale;
  // With near 0.1 and far 1000, these terms give near = -m32/m22 = 0.1 and far = m32/(1 - m22).
  // Float rounding of m22 - 1 is why far gets a 0.5 tolerance.
  p.m[2][2] = 1000.0f / (1000.0f - 0.1f);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -0.1f * 1000.0f / (1000.0f - 0.1f);
  FrustumParams f{};
  f.SetFromProjection(p);
  EXPECT_NEAR(f.nearZ, 0.1f, 1e-6f);
  EXPECT_NEAR(f.farZ, 1000.0f, 0.5f);
  EXPECT_NEAR(f.fov, 0.7853982f, 1e-6f);
  EXPECT_NEAR(f.aspect, 1.7777778f, 1e-5f);
  EXPECT_NEAR(f.horizontalCos, params.frustum.horizontalCos, 1e-5f);
}

TEST(TestSphereInFrustum, Cases) {
  DrawParams params;
  params.InitDefault();
  Mat44 identity;
  Mat44Identity(identity);
  struct Case {
    const char* name;
    CullSphere sphere;
    int expected;
  };
  // The top case puts y at tan(pi/8)·50 ≈ 20.71, on the upper side plane at depth 50, so the unit
  // sphere straddles that plane.
  const Case cases[] = {
      {"well inside", Sphere(0, 0, 50, 1), kSphereInside},
      {"straddling the near plane", Sphere(0, 0, 0.1f, 0.5f), kSphereCrossing},
      {"behind the eye", Sphere(0, 0, -5, 1), kSphereOutside},
      {"beyond the far plane", Sphere(0, 0, 1002, 1), kSphereOutside},
      {"left of the frustum", Sphere(-200, 0, 50, 1), kSphereOutside},
      {"on the top plane", Sphere(0, 0.4142f * 50, 50, 1), kSphereCrossing},
  };
  for (const Case& c : cases) {
    Vec4 centre;
    EXPECT_EQ(TestSphereInFrustum(identity, identity, centre, params.frustum, c.sphere), c.expected)
        << c.name;
    EXPECT_EQ(centre.z, c.sphere.z) << c.name;
  }
  // The centre goes through world, then view.
  Mat44 world;
  Mat44Identity(world);
  // Translations sit in row 3: world moves z by 20 and view moves x by 3, giving the centre (3, 0,
  // 20).
  world.m[3][2] = 20.0f;
  Mat44 view;
  Mat44Identity(view);
  view.m[3][0] = 3.0f;
  Vec4 centre;
  TestSphereInFrustum(world, view, centre, params.frustum, Sphere(0, 0, 0, 1));
  EXPECT_EQ(centre.x, 3.0f);
  EXPECT_EQ(centre.z, 20.0f);
  // A depth margin turns an inside sphere near the far plane into a crossing one.
  CullSphere margin = Sphere(0, 0, 990, 1);
  // 990 + 1 stays short of the far plane at about 1000; the margin of 20 carries the sphere past
  // it.
  EXPECT_EQ(TestSphereInFrustum(identity, identity, centre, params.frustum, margin), kSphereInside);
  margin.depthMargin = 20.0f;
  EXPECT_EQ(TestSphereInFrustum(identity, identity, centre, params.frustum, margin),
            kSphereCrossing);
}
