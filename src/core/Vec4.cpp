/*
 * Implements the Vec4 helpers. The scalar wrappers widen to double, call the standard math
 * function and narrow the result once. The length, dot and distance functions read x, y and z
 * only. The matrix transform treats the vector as a row and multiplies it by all four columns.
 */
#include "core/Vec4.h"

#include <cmath>

#include "core/Mat44.h"

float SqrtF(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }
float SinF(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
float CosF(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
float TanF(float angle) { return static_cast<float>(std::tan(static_cast<double>(angle))); }
float AtanF(float value) { return static_cast<float>(std::atan(static_cast<double>(value))); }

void Vec4Set(Vec4& out, float x, float y, float z, float w) { out = Vec4{x, y, z, w}; }

void Vec4SetValues(float x, float y, float z, float w, Vec4& out) { out = Vec4{x, y, z, w}; }

void Vec4AddInPlace(Vec4& a, const Vec4& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  a.w += b.w;
}

void Vec4SubInPlace(Vec4& a, const Vec4& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  a.w -= b.w;
}

void Vec4Add(Vec4& out, const Vec4& a, const Vec4& b) {
  // The sum is built in a local before it is stored, so out may alias a or b without spoiling the
  // inputs while they are still being read.
  const Vec4 sum{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  out = sum;
}

void Vec4Sub(Vec4& out, const Vec4& a, const Vec4& b) {
  const Vec4 difference{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  out = difference;
}

void Vec4Scale(Vec4& v, float s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
  v.w *= s;
}

// The w lane is ignored, so a point with w = 1 and a direction with w = 0 give the same dot
// product.
float Vec3Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Vec3Length(const Vec4& v) { return SqrtF(Vec3Dot(v, v)); }

float Vec3Distance(const Vec4& a, const Vec4& b) {
  Vec4 difference;
  Vec4Sub(difference, a, b);
  return Vec3Length(difference);
}

float Vec4Normalize(Vec4& out, const Vec4& v) {
  out = v;
  const float length = Vec3Length(v);
  // Example: v = (3, 4, 0, 1) has length 5, giving out = (0.6, 0.8, 0, 0.2). The w lane is scaled
  // along with the others.
  if (length != 0.0f) Vec4Scale(out, 1.0f / length);
  return length;
}

void Vec3Cross(Vec4& out, const Vec4& a, const Vec4& b) {
  // Each lane is computed from a and b before out is written, and w is copied from a.
  const Vec4 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, a.w};
  out = cross;
}

void Vec4Transform(Vec4& out, const Vec4& v, const Mat44& m) {
  // A copy of v is taken first, because out may be v and is overwritten component by component.
  const Vec4 source = v;
  Vec4 result;
  // Each result lane is the dot product of the row vector with one column of m. For example, x is
  // the sum of source component i times m[i][0].
  result.x = source.x * m.m[0][0] + source.y * m.m[1][0] + source.z * m.m[2][0] + source.w * m.m[3][0];
  result.y = source.x * m.m[0][1] + source.y * m.m[1][1] + source.z * m.m[2][1] + source.w * m.m[3][1];
  result.z = source.x * m.m[0][2] + source.y * m.m[1][2] + source.z * m.m[2][2] + source.w * m.m[3][2];
  result.w = source.x * m.m[0][3] + source.y * m.m[1][3] + source.z * m.m[2][3] + source.w * m.m[3][3];
  out = result;
}

void TransformPoint4(const Mat44& m, const Vec4& point, Vec4& out) {
  // A temporary with w = 1 is built, so the w of the caller's point never enters the result.
  Vec4Transform(out, Vec4{point.x, point.y, point.z, 1.0f}, m);
}
