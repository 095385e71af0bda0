#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/view/Camera.h"
#include "graphics/model/Motion.h"
#include "graphics/model/MotionChannels.h"
#include "tests/graphics/view/ViewTestSupport.h"
#include "tools/datagen/EmaWriter.h"

namespace {

constexpr float kDegree = kPi / 180.0f;

Vec4 Point(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }

Vec4 Transform(const Vec4& v, const Mat44& m) {
  Vec4 out;
  Vec4Transform(out, v, m);
  return out;
}

// Clip-space depth z / w of a view-space point.
float ClipDepth(const Camera& camera, float viewZ) {
  const Vec4 clip = Transform(Point(0, 0, viewZ), camera.projection);
  return clip.z / clip.w;
}

// Node 0 of an evaluated motion: row 0 words, then component rows.
struct TestMotion {
  Vec4 rows[5];
  MotionChannels channels;

  TestMotion(int32_t kind, uint32_t mask) {
    std::memset(rows, 0, sizeof rows);
    std::memcpy(&rows[0].x, &mask, sizeof mask);
    channels = MotionChannels{kind, 0, rows, 4};
  }
};

}  // namespace

TEST(Camera, DefaultsLookDownPositiveZFromThreeUnitsBack) {
  Camera camera;
  EXPECT_EQ(camera.dirty, 0u);
  ExpectVec(camera.eye, 0, 0, -3, 1);
  EXPECT_EQ(camera.roll, 0.0f);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(camera.view.m[row][column], row == column ? 1.0f : 0.0f, 1e-6f);
    }
  }
  const float* translation = camera.view.m[3];
  ExpectVec(Vec4{translation[0], translation[1], translation[2], translation[3]}, 0, 0, 3, 1);
  EXPECT_FLOAT_EQ(camera.frustum.fov, 0.7853982f);
  EXPECT_FLOAT_EQ(camera.frustum.aspect, 1.7777778f);
  EXPECT_FLOAT_EQ(camera.frustum.nearZ, 0.1f);
  EXPECT_FLOAT_EQ(camera.frustum.farZ, 1000.0f);
}

TEST(Camera, ViewIsLeftHanded) {
  Camera camera;
  camera.eye = Point(3, 0, 0);
  camera.interest = Point(0, 0, 0);
  camera.UpdateView();
  // Looking down -x with +y up, world +z lies to the right and the origin 3 units ahead.
  ExpectVec(Transform(Point(0, 0, 1), camera.view), 1, 0, 3, 1);
  ExpectVec(Transform(Point(0, 2, 0), camera.view), 0, 2, 3, 1);
}

TEST(Camera, RollTurnsTheViewAboutTheLineOfSight) {
  Camera camera;
  camera.roll = kPi / 2;
  camera.UpdateView();
  // Rolled a quarter turn, what lay to the right shows below and what lay above to the right.
  ExpectVec(Transform(Point(1, 0, 0), camera.view), 0, -1, 3, 1);
  ExpectVec(Transform(Point(0, 1, 0), camera.view), 1, 0, 3, 1);
}

TEST(Camera, ProjectionMapsNearToZeroAndFarToOne) {
  Camera camera;
  camera.frustum.fov = 1.0f;
  camera.frustum.aspect = 1.25f;
  camera.frustum.nearZ = 0.5f;
  camera.frustum.farZ = 250.0f;
  camera.UpdateProjection();
  const Mat44& p = camera.projection;
  const float cot = 1.0f / std::tan(0.5f);
  EXPECT_FLOAT_EQ(p.m[1][1], cot);
  EXPECT_FLOAT_EQ(p.m[0][0], cot / 1.25f);
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  EXPECT_NEAR(ClipDepth(camera, 0.5f), 0.0f, 1e-6f);
  EXPECT_NEAR(ClipDepth(camera, 250.0f), 1.0f, 1e-6f);
  EXPECT_GT(ClipDepth(camera, 10.0f), 0.0f);
  EXPECT_LT(ClipDepth(camera, 10.0f), 1.0f);
  // Clip w is the view depth, and the top of the field of view reaches clip y = w.
  const Vec4 top = Transform(Point(0, 10 * std::tan(0.5f), 10), p);
  EXPECT_FLOAT_EQ(top.w, 10.0f);
  EXPECT_NEAR(top.y / top.w, 1.0f, 1e-6f);

  FrustumParams recovered{};
  recovered.SetFromProjection(p);
  EXPECT_NEAR(recovered.nearZ, 0.5f, 1e-6f);
  // far comes through 1 - m22, which keeps only about four decimal digits of m22's precision.
  EXPECT_NEAR(recovered.farZ, 250.0f, 250.0f * 4e-5f);
  EXPECT_NEAR(recovered.fov, 1.0f, 1e-6f);
  EXPECT_NEAR(recovered.aspect, 1.25f, 1e-6f);
}

TEST(Camera, FrustumExtentsAndSidePlaneTerms) {
  Camera camera;
  camera.frustum.fov = 1.0f;
  camera.frustum.aspect = 2.0f;
  camera.frustum.nearZ = 0.5f;
  camera.UpdateFrustumSize();
  const FrustumParams& f = camera.frustum;
  const float height = 2 * 0.5f * std::tan(0.5f);
  EXPECT_FLOAT_EQ(f.height, height);
  EXPECT_FLOAT_EQ(f.width, height * 2);
  // The terms are the side planes' normalised (cos, sin): half the opening angle of each pair.
  const float halfVertical = std::atan(height * 0.5f / 0.5f);
  const float halfHorizontal = std::atan(height / 0.5f);
  EXPECT_FLOAT_EQ(f.verticalCos, std::cos(halfVertical));
  EXPECT_FLOAT_EQ(f.verticalSin, std::sin(halfVertical));
  EXPECT_FLOAT_EQ(f.horizontalCos, std::cos(halfHorizontal));
  EXPECT_FLOAT_EQ(f.horizontalSin, std::sin(halfHorizontal));
  // A view-space point on the top plane dots to zero with the plane's normal (0, cos, -sin).
  const float y = 7 * std::tan(0.5f);
  EXPECT_NEAR(y * f.verticalCos - 7 * f.verticalSin, 0.0f, 1e-5f);
}

TEST(Camera, DirtyBitsDecideWhatIsRecomputed) {
  Camera camera;
  camera.eye = Point(0, 0, -10);
  EXPECT_EQ(camera.GetViewMatrix()->m[3][2], 3.0f);  // not flagged: the old view
  camera.dirty |= kCameraViewDirty | kCameraProjectionDirty;
  EXPECT_FLOAT_EQ(camera.GetViewMatrix()->m[3][2], 10.0f);
  EXPECT_EQ(camera.dirty, kCameraProjectionDirty);  // only the view's bit is cleared
  camera.UpdateView();
  camera.UpdateProjection();
  camera.UpdateFrustumSize();
  EXPECT_EQ(camera.dirty, kCameraProjectionDirty);  // the updates leave the bits to their callers
}

TEST(Camera, ApplyMotionTakesTheDrivenChannels) {
  struct Case {
    const char* name;
    uint32_t mask;
    bool eye, interest, angles;
    uint32_t dirty;
  };
  const Case cases[] = {
      {"nothing driven", 0, false, false, false, 0},
      {"eye", 0x1, true, false, false, kCameraViewDirty},
      {"absolute interest", 0x20000, false, true, false, kCameraViewDirty},
      {"angles", 0x4, false, false, true, kCameraAllDirty},
      {"everything absolute", 0x70000, true, true, true, kCameraAllDirty},
  };
  for (const Case& c : cases) {
    Camera camera;
    TestMotion motion(kMotionCamera, c.mask);
    motion.rows[1] = Point(1, 2, 3);
    motion.rows[2] = Point(4, 5, 6);
    motion.rows[3] = Vec4{90.0f, 30.0f, 0, 0};
    EXPECT_EQ(camera.ApplyChannels(&motion.channels), 1) << c.name;
    EXPECT_EQ(camera.dirty, c.dirty) << c.name;
    EXPECT_EQ(camera.eye.z, c.eye ? 3.0f : -3.0f) << c.name;
    EXPECT_EQ(camera.interest.x, c.interest ? 4.0f : 0.0f) << c.name;
    EXPECT_FLOAT_EQ(camera.roll, c.angles ? 90 * 0.017453292f : 0.0f) << c.name;
    EXPECT_FLOAT_EQ(camera.frustum.fov, c.angles ? 30 * 0.017453292f : 0.7853982f) << c.name;
  }
}

TEST(Camera, ApplyMotionRefusesOtherKindsAndMissingRows) {
  for (int32_t kind : {-1, 0, kMotionLight, 3}) {
    Camera camera;
    TestMotion motion(kind, 0x7);
    motion.rows[1] = Point(1, 2, 3);
    EXPECT_EQ(camera.ApplyChannels(&motion.channels), 0) << kind;
    EXPECT_EQ(camera.dirty, 0u) << kind;
    EXPECT_EQ(camera.eye.z, -3.0f) << kind;
  }
  Camera camera;
  EXPECT_EQ(camera.ApplyChannels(nullptr), 0);
  EXPECT_EQ(camera.ApplyMotion(nullptr), 0);
  // A motion with fewer component rows than its flags claim: only the rows it has are read.
  TestMotion shortMotion(kMotionCamera, 0x7);
  shortMotion.rows[1] = Point(1, 2, 3);
  shortMotion.channels.rowCount = 1;
  EXPECT_EQ(camera.ApplyChannels(&shortMotion.channels), 1);
  EXPECT_EQ(camera.eye.z, 3.0f);
  EXPECT_EQ(camera.interest.x, 0.0f);
  EXPECT_EQ(camera.dirty, kCameraViewDirty);
}

TEST(CameraInterpolate, AngleQuantiser) {
  constexpr float kUnit = 2 * kPi / 65536;
  struct Case {
    float radians;
    int32_t units;
  };
  const Case cases[] = {
      {0, 0},
      {0.5f * kUnit, 1},        // halves round away from zero
      {-0.5f * kUnit, 0},       // but a negative half just misses
      {-0.6f * kUnit, 0xFFFF},  // negative angles wrap into the turn
      {kPi, 0x8000},
      {2 * kPi, 0},
      {-kPi / 2, 0xC000},
      {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QuantiseAngle(c.radians), c.units) << c.radians;
  EXPECT_FLOAT_EQ(AngleFromUnits(0x8000), kPi);
  EXPECT_FLOAT_EQ(AngleFromUnits(-0x4000), 1.5f * kPi);
}

TEST(CameraInterpolate, AnglesOnTheQuantisedTurn) {
  struct Case {
    const char* name;
    float rollA, rollB, fovA, fovB, t;
    float roll, fov;  // degrees
  };
  const Case cases[] = {
      {"roll the short way through 0, fov straight across", 350, 10, 350, 10, 0.5f, 0, 180},
      {"roll the short way, a quarter", 350, 10, 40, 80, 0.25f, 355, 50},
      {"negative roll lands in [0, 360)", -10, -30, 40, 40, 0.5f, 340, 40},
      {"roll the short way up", 10, 350, 60, 30, 0.5f, 0, 45},
      {"half a turn apart goes forward", 0, 180, 45, 45, 0.5f, 90, 45},
  };
  for (const Case& c : cases) {
    Camera a;
    Camera b;
    a.roll = c.rollA * kDegree;
    b.roll = c.rollB * kDegree;
    a.frustum.fov = c.fovA * kDegree;
    b.frustum.fov = c.fovB * kDegree;
    Camera out;
    out.Interpolate(a, b, c.t);
    // One unit of the quantised turn is 0.0055 degrees.
    EXPECT_NEAR(out.roll / kDegree, c.roll, 0.02f) << c.name;
    EXPECT_GE(out.roll, 0.0f) << c.name;
    EXPECT_LT(out.roll, 2 * kPi) << c.name;
    EXPECT_NEAR(out.frustum.fov / kDegree, c.fov, 0.02f) << c.name;
    EXPECT_EQ(out.dirty, kCameraAllDirty) << c.name;
  }
}

TEST(CameraInterpolate, EndsCopyTheirCameraAndKeepTheLens) {
  Camera a;
  a.eye = Point(1, 1, 1);
  a.interest = Point(2, 1, 1);
  a.roll = 0.25f;
  a.frustum.fov = 0.5f;
  Camera b;
  b.eye = Point(-1, 0, 0);
  b.roll = 7.0f;  // copied as it stands, not wrapped
  b.frustum.fov = 1.5f;
  struct Case {
    float t;
    const Camera* expected;
  };
  const Case cases[] = {{0.0f, &a}, {-2.0f, &a}, {NAN, &a}, {1.0f, &b}, {3.0f, &b}};
  for (const Case& c : cases) {
    Camera out;
    out.frustum.aspect = 1.0f;
    out.frustum.nearZ = 2.0f;
    out.Interpolate(a, b, c.t);
    EXPECT_EQ(out.eye.x, c.expected->eye.x) << c.t;
    EXPECT_EQ(out.interest.x, c.expected->interest.x) << c.t;
    EXPECT_EQ(out.roll, c.expected->roll) << c.t;
    EXPECT_EQ(out.frustum.fov, c.expected->frustum.fov) << c.t;
    EXPECT_EQ(out.frustum.aspect, 1.0f) << c.t;
    EXPECT_EQ(out.frustum.nearZ, 2.0f) << c.t;
    EXPECT_EQ(out.dirty, kCameraAllDirty) << c.t;
  }
}

TEST(CameraInterpolate, EyeAndLineOfSight) {
  Camera a;
  a.eye = Point(0, 0, 0);
  a.interest = Point(2, 0, 0);  // sight of length 2 along +x
  Camera b;
  b.eye = Point(4, 2, 0);
  b.interest = Point(4, 2, 4);  // sight of length 4 along +z
  // Into a itself: everything is read before anything is written.
  a.Interpolate(a, b, 0.5f);
  ExpectVec(a.eye, 2, 1, 0, 1);
  // The direction is the mixed one, (1, 0, 2) normalised; its length the mean of 2 and 4.
  const float s = 3.0f / std::sqrt(5.0f);
  ExpectVec(a.interest, 2 + 1 * s, 1, 2 * s, 1);
}

TEST(CameraInterpolate, OppositeSightsLookStraightDown) {
  Camera a;
  a.eye = Point(1, 2, 3);
  a.interest = Point(1, 2, 6);
  Camera b;
  b.eye = Point(1, 2, 3);
  b.interest = Point(1, 2, 0);
  Camera out;
  out.Interpolate(a, b, 0.5f);
  ExpectVec(out.eye, 1, 2, 3, 1);
  ExpectVec(out.interest, 1, -1, 3, 1);
}

TEST(CameraInterpolate, AnglesTooLargeForAnIntegerAreWholeTurns) {
  Camera a;
  Camera b;
  a.roll = 1.0e30f;
  b.roll = 20 * kDegree;
  a.frustum.fov = INFINITY;
  b.frustum.fov = 40 * kDegree;
  Camera out;
  out.Interpolate(a, b, 0.5f);
  EXPECT_NEAR(out.roll / kDegree, 10.0f, 0.02f);
  EXPECT_NEAR(out.frustum.fov / kDegree, 20.0f, 0.02f);
}

TEST(Camera, DeleteGivesTheMemoryBack) {
  Camera* camera = new Camera;
  ASSERT_NE(camera, nullptr);
  camera->Delete();  // the leak checker holds us to it
}

TEST(Camera, ApplyMotionReadsAnEvaluatedCameraMotion) {
  using datagen::LinearTrack;
  datagen::MotionFileSpec spec;
  spec.hasSkeleton = false;
  spec.rows = 3;
  datagen::AnimationSpec shot;
  shot.name = "Shot";
  shot.frameCount = 11;
  shot.kind = kMotionCamera;
  shot.tracks = {LinearTrack(0, 0, 0, {{0, 0.0f}, {10, 4.0f}}),     // eye x
                 LinearTrack(0, 0, 2, {{0, -6.0f}, {10, -2.0f}}),   // eye z
                 LinearTrack(0, 1, 1, {{0, 1.0f}, {10, 1.0f}}),     // interest y
                 LinearTrack(0, 2, 0, {{0, 0.0f}, {10, 20.0f}}),    // roll, degrees
                 LinearTrack(0, 2, 1, {{0, 30.0f}, {10, 50.0f}})};  // field of view, degrees
  datagen::AnimationSpec pose = shot;
  pose.name = "Pose";
  pose.kind = kMotionSkeletal;
  spec.animations = {shot, pose};
  const datagen::Bytes file = datagen::WriteEma(spec);
  Motion motion;
  ASSERT_EQ(motion.SetData(file.data(), static_cast<uint32_t>(file.size())), kOk);
  motion.SetInterpolation(kInterpolateLinear);
  motion.SetFrame(5 << 16);
  ASSERT_EQ(motion.Update(), 1);

  Camera camera;
  EXPECT_EQ(camera.ApplyMotion(&motion), 1);
  EXPECT_FLOAT_EQ(camera.eye.x, 2.0f);
  EXPECT_FLOAT_EQ(camera.eye.z, -4.0f);
  EXPECT_FLOAT_EQ(camera.interest.y, 1.0f);
  EXPECT_NEAR(camera.roll, 10 * kDegree, 1e-6f);
  EXPECT_NEAR(camera.frustum.fov, 40 * kDegree, 1e-6f);
  EXPECT_EQ(camera.dirty, kCameraAllDirty);

  // A skeletal animation of the same data is not a camera motion.
  ASSERT_TRUE(motion.SetAnimation(1));
  motion.Update();
  Camera untouched;
  EXPECT_EQ(untouched.ApplyMotion(&motion), 0);
  EXPECT_EQ(untouched.dirty, 0u);
  EXPECT_EQ(untouched.eye.z, -3.0f);
}
