/*
 * Tests the row-vector math helpers: a vector multiplies a matrix from the left, so translation
 * sits in row 3 and a product A*B applies A first. Every function writes into its first argument,
 * and several tests pass an input as the output to check in-place use. Quaternion tests check
 * rotations against the matrix functions and treat q and -q as the same rotation. They cover zero
 * inputs, half turns, opposite vectors and the slerp threshold. Small helpers build translations,
 * XYZ rotations, a matrix of distinct primes and normalized quaternions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Mat44.h"
#include "core/Quat.h"
#include "core/Vec4.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Default absolute error per component. Tests loosen it where error builds up, such as 1e-4 for
// the general inverse, and use 0 where results must match exactly.
constexpr float kTolerance = 1e-5f;

void ExpectVecNear(const Vec4& actual, const Vec4& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
  EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Compares all 16 entries and names the row and column of any mismatch.
void ExpectMatNear(const Mat44& actual, const Mat44& expected, float tolerance = kTolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "entry " << r << "," << c;
    }
  }
}

// The same rotation up to sign: q and -q rotate alike.
void ExpectSameRotation(const Quat& actual, const Quat& expected, float tolerance = 1e-5f) {
  // A negative dot means the quaternions lie in opposite hemispheres, so expected is negated
  // before the per-component comparison.
  const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z +
                    actual.w * expected.w;
  const float sign = dot < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
  EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
  EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
  EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}

// The offset goes in row 3, so [x y z 1] * m adds it while a direction with w = 0 passes
// unchanged.
Mat44 Translation(float x, float y, float z) {
  Mat44 m;
  Mat44Identity(m);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

Mat44 Rotation(float ax, float ay, float az) {
  Mat44 m;
  Mat44RotationXYZ(m, ax, ay, az);
  return m;
}

// Every entry differs, so a swapped index or an accidental transpose produces a wrong value.
Mat44 Distinct() {
  return Mat44{{{2.0f, 3.0f, 5.0f, 7.0f},
                {11.0f, 13.0f, 17.0f, 19.0f},
                {23.0f, 29.0f, 31.0f, 37.0f},
                {41.0f, 43.0f, 47.0f, 53.0f}}};
}

Quat Normalized(float x, float y, float z, float w) {
  Quat q;
  QuatNormalize(q, Quat{x, y, z, w});
  return q;
}

}  // namespace

TEST(Math, RowVectorsCarryTranslationInTheLastRow) {
  const Mat44 move = Translation(1.0f, 2.0f, 3.0f);
  Vec4 point;
  Vec4Transform(point, Vec4{10.0f, 20.0f, 30.0f, 1.0f}, move);
  ExpectVecNear(point, Vec4{11.0f, 22.0f, 33.0f, 1.0f});
  Vec4 direction;
  Vec4Transform(direction, Vec4{10.0f, 20.0f, 30.0f, 0.0f}, move);
  ExpectVecNear(direction, Vec4{10.0f, 20.0f, 30.0f, 0.0f});
}

// turn * move: (1,0,0) turns a quarter about z to (0,1,0), then moves 5 in x to (5,1,0). The
// opposite order would give (0,6,0).
TEST(Math, ProductAppliesTheLeftMatrixFirst) {
  const Mat44 turn = Rotation(0.0f, 0.0f, kPi / 2);
  const Mat44 move = Translation(5.0f, 0.0f, 0.0f);
  Mat44 turnThenMove;
  Mat44Multiply(turnThenMove, turn, move);
  Vec4 v;
  Vec4Transform(v, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, turnThenMove);
  ExpectVecNear(v, Vec4{5.0f, 1.0f, 0.0f, 1.0f});
}

// Tolerance 0: writing over the left input must give the very same values. Aliasing the right
// operand is tested only with the Safe variant.
TEST(Math, MultiplyMayWriteOverItsLeftInputAndSafeOverEither) {
  const Mat44 a = Distinct();
  const Mat44 b = Rotation(0.3f, -0.7f, 1.1f);
  Mat44 expected;
  Mat44Multiply(expected, a, b);

  Mat44 left = a;
  Mat44Multiply(left, left, b);
  ExpectMatNear(left, expected, 0.0f);

  Mat44 right = b;
  Mat44MultiplySafe(right, a, right);
  ExpectMatNear(right, expected, 0.0f);
}

TEST(Math, InverseTimesMatrixIsIdentity) {
  Mat44 m = Distinct();
  m.m[0][0] = 1.5f;  // the primes alone are nearly singular
  Mat44 inverse;
  Mat44Inverse(inverse, m);
  Mat44 product;
  Mat44Multiply(product, inverse, m);
  Mat44 identity;
  Mat44Identity(identity);
  ExpectMatNear(product, identity, 1e-4f);

  // A rotation followed by a translation is affine. Inverting it in place and multiplying it back
  // must give identity within 1e-5.
  Mat44 affine;
  Mat44Multiply(affine, Rotation(0.4f, 1.2f, -2.0f), Translation(3.0f, -4.0f, 5.0f));
  Mat44 inPlace = affine;
  Mat44Inverse(inPlace, inPlace);
  Mat44MultiplySafe(product, affine, inPlace);
  ExpectMatNear(product, identity, 1e-5f);
}

TEST(Math, TransposeSwapsRowsAndColumnsInPlace) {
  Mat44 m = Distinct();
  Mat44Transpose(m, m);
  const Mat44 original = Distinct();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], original.m[c][r]);
  }
}

TEST(Math, NormalizeScalesAllLanesByTheLengthOfXyz) {
  Vec4 out;
  // The length comes from x, y and z only (3, 0, 4 gives 5), yet w is divided too: 10 / 5 = 2.
  EXPECT_FLOAT_EQ(Vec4Normalize(out, Vec4{3.0f, 0.0f, 4.0f, 10.0f}), 5.0f);
  ExpectVecNear(out, Vec4{0.6f, 0.0f, 0.8f, 2.0f});
  // Zero length returns 0 and leaves the input as it is, w included, instead of dividing by zero.
  EXPECT_EQ(Vec4Normalize(out, Vec4{0.0f, 0.0f, 0.0f, 5.0f}), 0.0f);
  ExpectVecNear(out, Vec4{0.0f, 0.0f, 0.0f, 5.0f}, 0.0f);
}

TEST(Math, CrossKeepsTheFirstW) {
  Vec4 out;
  // x cross y = z, and the result keeps the first argument's w (7, not 9). Vec3Distance also
  // ignores w: the difference (3, 4, 0) gives 5.
  Vec3Cross(out, Vec4{1.0f, 0.0f, 0.0f, 7.0f}, Vec4{0.0f, 1.0f, 0.0f, 9.0f});
  ExpectVecNear(out, Vec4{0.0f, 0.0f, 1.0f, 7.0f}, 0.0f);
  EXPECT_FLOAT_EQ(Vec3Distance(Vec4{1.0f, 2.0f, 3.0f, 0.0f}, Vec4{4.0f, 6.0f, 3.0f, 8.0f}), 5.0f);
}

TEST(Math, RotationAppliesXThenYThenZ) {
  const Mat44 m = Rotation(kPi / 2, kPi / 2, 0.0f);
  Vec4 v;
  Vec4Transform(v, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, m);
  // X turns +y into +z, then Y turns +z into +x.
  ExpectVecNear(v, Vec4{1.0f, 0.0f, 0.0f, 0.0f});

  // Separate X, Y and Z rotations multiplied in that order must equal the combined matrix.
  Mat44 product;
  Mat44Multiply(product, Rotation(0.4f, 0.0f, 0.0f), Rotation(0.0f, -1.3f, 0.0f));
  Mat44Multiply(product, product, Rotation(0.0f, 0.0f, 2.2f));
  ExpectMatNear(Rotation(0.4f, -1.3f, 2.2f), product);
}

// PreRotateZ(out, src, a) must equal RotationZ(a) * src, here with out aliasing src.
TEST(Math, PreRotateZRotatesBeforeTheSource) {
  Mat44 source;
  Mat44Multiply(source, Rotation(0.5f, -0.2f, 1.0f), Translation(4.0f, 5.0f, 6.0f));
  Mat44 expected;
  Mat44Multiply(expected, Rotation(0.0f, 0.0f, 0.8f), source);
  Mat44 out = source;
  Mat44PreRotateZ(out, out, 0.8f);
  ExpectMatNear(out, expected);

  // Only x, y, z of rows 0 and 1 change: their w and rows 2-3 are copied as they are.
  const Mat44 full = Distinct();
  Mat44PreRotateZ(out, full, 0.8f);
  EXPECT_EQ(out.m[0][3], full.m[0][3]);
  EXPECT_EQ(out.m[1][3], full.m[1][3]);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[2][c], full.m[2][c]);
}

// An eye at z = -10 looking at the origin with +y up needs no turn in this left-handed view. The
// view matrix only shifts z by +10, so the target ends up 10 units ahead.
TEST(Math, LookAtFromBehindTheOriginIsATranslation) {
  Mat44 view;
  Mat44LookAtLH(view, Vec4{0.0f, 0.0f, -10.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f},
                Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  ExpectMatNear(view, Translation(0.0f, 0.0f, 10.0f));
}

// Clip corner (-1, 1) lands at the centre of the first texel, u = 0.5/512 and v = 0.5/256. So y is
// flipped and both axes shift by half a texel; the expected z is 0 for an input z of 0.5.
TEST(Math, ShadowBiasMapsClipCornersToTexelCentres) {
  Mat44 bias;
  Mat44ShadowTexBias(bias, 512.0f, 256.0f);
  Vec4 topLeft;
  Vec4Transform(topLeft, Vec4{-1.0f, 1.0f, 0.5f, 1.0f}, bias);
  ExpectVecNear(topLeft, Vec4{0.5f / 512.0f, 0.5f / 256.0f, 0.0f, 1.0f});
}

// Half turns (w = 0) give a matrix trace of -1, so recovery cannot rely on the trace alone. The
// identity and general rotations are included too.
TEST(Math, QuaternionMatrixRoundTripIncludingHalfTurns) {
  const Quat cases[] = {
      Normalized(0.1f, 0.2f, 0.3f, 0.9f), Normalized(-0.7f, 0.1f, 0.5f, 0.2f),
      Quat{1.0f, 0.0f, 0.0f, 0.0f},       Quat{0.0f, 1.0f, 0.0f, 0.0f},
      Quat{0.0f, 0.0f, 1.0f, 0.0f},       Normalized(1.0f, 1.0f, 0.0f, 0.0f),
      Normalized(0.0f, 0.6f, -0.8f, 0.0f), Quat{0.0f, 0.0f, 0.0f, 1.0f},
      Normalized(0.3f, -0.9f, 0.1f, -0.2f)};
  for (const Quat& q : cases) {
    Mat44 m;
    Mat44FromQuat(m, q);
    Quat back;
    QuatFromMat44(back, m);
    // Recovery may return -q, so only the rotation is compared.
    ExpectSameRotation(back, q);
  }
}

// A non-unit quaternion must give the same matrix as its normalized form, and the all-zero
// quaternion must give exactly identity.
TEST(Math, QuaternionMatrixScalesAwayTheNormAndZeroIsIdentity) {
  Mat44 scaled;
  Mat44FromQuat(scaled, Quat{0.2f, 0.4f, 0.6f, 1.8f});
  Mat44 unit;
  Mat44FromQuat(unit, Normalized(0.2f, 0.4f, 0.6f, 1.8f));
  ExpectMatNear(scaled, unit);
  Mat44 zero;
  Mat44FromQuat(zero, Quat{0.0f, 0.0f, 0.0f, 0.0f});
  Mat44 identity;
  Mat44Identity(identity);
  ExpectMatNear(zero, identity, 0.0f);
}

TEST(Math, EulerAnglesRoundTripThroughQuaternions) {
  // Includes angles near ±pi and a pitch near -pi/2. The quaternion's matrix must match Rotation
  // with the same angles, and QuatToEulerXYZ must recover the angles within 1e-4.
  const float cases[][3] = {{0.3f, 0.5f, -1.2f}, {-2.5f, 1.4f, 3.0f}, {1.0f, -1.5f, 0.1f},
                            {0.0f, 0.0f, 0.0f},  {3.1f, -0.2f, -3.1f}};
  for (const auto& angles : cases) {
    Quat q;
    QuatRotationXYZ(q, angles[0], angles[1], angles[2]);
    Mat44 fromQuat;
    Mat44FromQuat(fromQuat, q);
    ExpectMatNear(fromQuat, Rotation(angles[0], angles[1], angles[2]));

    float ax, ay, az;
    QuatToEulerXYZ(q, ax, ay, az);
    EXPECT_NEAR(ax, angles[0], 1e-4f);
    EXPECT_NEAR(ay, angles[1], 1e-4f);
    EXPECT_NEAR(az, angles[2], 1e-4f);
  }
}

// Rotating by a and then by b must equal one rotation by QuatMultiply(a, b).
TEST(Math, QuaternionProductAppliesTheFirstRotationFirst) {
  const Quat a = Normalized(0.3f, 0.1f, -0.4f, 0.8f);
  const Quat b = Normalized(-0.6f, 0.5f, 0.2f, 0.3f);
  const Vec4 v{1.0f, -2.0f, 0.5f, 0.0f};
  Vec4 stepwise = v;
  QuatRotateVector(stepwise, a);
  QuatRotateVector(stepwise, b);
  Quat ab;
  QuatMultiply(ab, a, b);
  Vec4 combined;
  QuatRotateVectorTo(combined, v, ab);
  ExpectVecNear(combined, stepwise);

  // The same order as the row-vector matrices, and the rotation of a vector agrees with them.
  Mat44 ma, mb, mab, product;
  Mat44FromQuat(ma, a);
  Mat44FromQuat(mb, b);
  Mat44FromQuat(mab, ab);
  Mat44Multiply(product, ma, mb);
  ExpectMatNear(mab, product);
  Vec4 byMatrix;
  Vec4Transform(byMatrix, v, mab);
  ExpectVecNear(combined, byMatrix);
}

TEST(Math, ArcTakesOneUnitVectorToAnother) {
  Vec4 u;
  Vec4 v;
  Vec4Normalize(u, Vec4{1.0f, 2.0f, -1.0f, 0.0f});
  Vec4Normalize(v, Vec4{-3.0f, 0.5f, 2.0f, 0.0f});
  Quat arc;
  QuatRotationArc(arc, u, v);
  Vec4 turned;
  QuatRotateVectorTo(turned, u, arc);
  ExpectVecNear(turned, v);

  // For opposite vectors the expected result is all four components exactly 0, not some half turn.
  const Vec4 back{-u.x, -u.y, -u.z, 0.0f};
  QuatRotationArc(arc, u, back);
  EXPECT_EQ(arc.x, 0.0f);
  EXPECT_EQ(arc.y, 0.0f);
  EXPECT_EQ(arc.z, 0.0f);
  EXPECT_EQ(arc.w, 0.0f);
}

// a and -a are the same rotation, so slerp must take the shorter arc. Halfway it yields a itself
// with positive w, not a value near zero. Identical inputs must return the input.
TEST(Math, SlerpTakesTheShorterArcAndStaysFiniteForEqualInputs) {
  const Quat a = Normalized(0.2f, -0.3f, 0.4f, 0.8f);
  Quat out;
  QuatSlerp(out, a, Quat{-a.x, -a.y, -a.z, -a.w}, 0.5f);
  ExpectSameRotation(out, a, 1e-6f);
  EXPECT_GT(out.w, 0.0f);

  QuatSlerp(out, a, a, 0.3f);
  EXPECT_NEAR(out.x, a.x, 1e-6f);
  EXPECT_NEAR(out.w, a.w, 1e-6f);

  const Quat identity{0.0f, 0.0f, 0.0f, 1.0f};
  Quat quarter;
  QuatRotationXYZ(quarter, 0.0f, 0.0f, kPi / 2);
  Quat eighth;
  QuatRotationXYZ(eighth, 0.0f, 0.0f, kPi / 4);
  // Halfway from identity to a quarter turn about z is an eighth turn.
  QuatSlerp(out, identity, quarter, 0.5f);
  ExpectSameRotation(out, eighth);
}

TEST(Math, NormalizeOfTheZeroQuaternionIsIdentity) {
  Quat q;
  QuatNormalize(q, Quat{0.0f, 0.0f, 0.0f, 0.0f});
  // Zero length gives (0, 0, 0, 1) instead of a division by zero.
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.x, 0.0f);
}

// Below the threshold 0.99999988 the weights are spherical: halfway between the identity and a
// rotation about x whose cosine is d lies the unit quaternion of half that angle, while linear
// weights would shorten it to cos(theta / 2) (1 - 2.5e-4 for d = 0.999). Closer to 1 the two
// differ by less than the float rounding of sin theta as sqrt(1 - d * d).
TEST(Math, SlerpIsSphericalBelowItsThreshold) {
  struct Case {
    float d;
    // Expected x and w of the halfway quaternion: sine and cosine of half the angle whose cosine
    // is d.
    float halfSin;  // sin(acos(d) / 2)
    float halfCos;  // cos(acos(d) / 2)
    float tolerance;
  };
  // For d = 0.5: acos gives 60 degrees, half is 30, so x = 0.5 and w = 0.8660254. The tolerance
  // grows to 3e-5 at d = 0.999, where computing sin theta as sqrt(1 - d * d) loses float
  // precision.
  for (const Case& c : {Case{0.5f, 0.5f, 0.8660254f, 1e-6f},
                        Case{0.9f, 0.22360680f, 0.97467943f, 1e-6f},
                        Case{0.999f, 0.02236068f, 0.99975000f, 3e-5f}}) {
    SCOPED_TRACE(c.d);
    const Quat a{0.0f, 0.0f, 0.0f, 1.0f};
    // b has unit length and dot(a, b) = d, a rotation about x.
    const Quat b{std::sqrt(1.0f - c.d * c.d), 0.0f, 0.0f, c.d};
    Quat out;
    QuatSlerp(out, a, b, 0.5f);
    EXPECT_NEAR(out.x, c.halfSin, c.tolerance);
    EXPECT_NEAR(out.w, c.halfCos, c.tolerance);
  }
  // From the threshold up the weights are 1 - t and t, also for inputs that are not unit length.
  const Quat a{0.0f, 0.0f, 0.0f, 1.0f};
  Quat out;
  // d = 3 is past the threshold, so out.w = 0.75 * 1 + 0.25 * 3 = 1.5, with no renormalizing.
  QuatSlerp(out, a, Quat{0.0f, 0.0f, 0.0f, 3.0f}, 0.25f);
  EXPECT_FLOAT_EQ(out.w, 0.75f + 0.25f * 3.0f);
}

// With a negative trace, equal largest diagonal elements go to m00, then m11: the element chosen
// gets the positive root, the others their signs from the off-diagonal sums. Half turns about
// (1, -1, 0) / sqrt 2, (0, 1, -1) / sqrt 2 and (1, -1, 1) / sqrt 3 (R = 2 n n^T - I) show it.
TEST(Math, QuaternionFromMatrixBreaksTiesTowardsTheFirstAxis) {
  // 1/3, 1/sqrt 2 and 1/sqrt 3: the entries of R and q for the three axes.
  const float third = 1.0f / 3.0f;
  const float root = 0.70710678f;
  const float cubic = 0.57735027f;
  struct Case {
    Mat44 m;
    Quat expected;
  };
  // Case 1: the diagonal (0, 0, -1) ties m00 and m11, so x takes the positive root and y takes its
  // negative sign from m01 + m10 = -2. Case 2 ties m11 and m22 at 0, so y is positive. Case 3 ties
  // all three at -1/3, so x is positive.
  const Case cases[] = {
      {Mat44{{{0, -1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}},
       Quat{root, -root, 0.0f, 0.0f}},
      {Mat44{{{-1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}},
       Quat{0.0f, root, -root, 0.0f}},
      {Mat44{{{-third, -2 * third, 2 * third, 0},
              {-2 * third, -third, -2 * third, 0},
              {2 * third, -2 * third, -third, 0},
              {0, 0, 0, 1}}},
       Quat{cubic, -cubic, cubic, 0.0f}},
  };
  // Components are compared directly, not up to sign, because the tie rule fixes the sign.
  for (const Case& c : cases) {
    Quat q;
    QuatFromMat44(q, c.m);
    EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
    EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
  }
}
