/*
 * Computes a shadow light's view and projection. It starts from a left-handed perspective from the
 * light, then warps it: the light view is re-based around the viewing direction and the projection
 * is replaced by a perspective fitted to the light frustum's corners. The helpers extract clip
 * planes from a matrix's columns, intersect them three at a time for frustum corners, and reject
 * degenerate divisors. Neither output is ready until ComputeShadowProjection returns, because Warp
 * reads the unwarped pair and then overwrites both.
 */
#include "graphics/post/ShadowProjection.h"

#include <cmath>
#include <cstring>

namespace {

Vec4 V(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

Vec4 Cross(const Vec4& a, const Vec4& b) {
  Vec4 out;
  Vec3Cross(out, a, b);
  out.w = 0;
  return out;
}

Vec4 Normalised(const Vec4& v) {
  const float length = Vec3Length(v);
  return length > 0.0f ? V(v.x / length, v.y / length, v.z / length, 0) : V(0, 0, 0, 0);
}

// A usable divisor: neither zero, denormal, infinite nor NaN.
bool Usable(float value) {
  // The exponent field of an IEEE single is 0 for zero and denormals and 0xFF for infinities and
  // NaN; any other exponent gives a finite, normal divisor.
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint32_t exponent = bits >> 23 & 0xFF;
  return exponent != 0 && exponent != 0xFF;
}

Vec4 Column(const Mat44& m, int c) { return V(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); }

Vec4 PlaneOf(const Vec4& a, const Vec4& b, float sign) {
  // The plane a + sign * b, scaled so its normal has unit length; a zero normal is returned
  // unscaled.
  Vec4 p = V(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w);
  const float length = Vec3Length(p);
  if (length > 0.0f) Vec4Scale(p, 1.0f / length);
  return p;
}

Mat44 Rows(const float r[4][4]) {
  Mat44 m;
  std::memcpy(m.m, r, sizeof m.m);
  return m;
}

}  // namespace

int32_t IntersectThreePlanes(const Vec4& p1, const Vec4& p2, Vec4& out, const Vec4& p3) {
  const Vec4 c23 = Cross(p2, p3);
  const Vec4 c31 = Cross(p3, p1);
  const Vec4 c12 = Cross(p1, p2);
  const float denominator = Vec3Dot(p1, c23);
  if (!Usable(denominator)) return 0;
  // Cramer-style solution: the point is -(d1 (n2 x n3) + d2 (n3 x n1) + d3 (n1 x n2)) / (n1 . (n2
  // x n3)), with n the xyz parts and d the w parts.
  out = V(-(p1.w * c23.x + p2.w * c31.x + p3.w * c12.x) / denominator,
          -(p1.w * c23.y + p2.w * c31.y + p3.w * c12.y) / denominator,
          -(p1.w * c23.z + p2.w * c31.z + p3.w * c12.z) / denominator, 1);
  return 1;
}

void ComputeFrustumCorners(const Mat44& viewProjection, Vec4 corners[8]) {
  const Vec4 c3 = Column(viewProjection, 3);
  Vec4 planes[3][2];  // x, y, z: [0] column 3 - c_i, [1] column 3 + c_i
  for (int i = 0; i < 3; ++i) {
    const Vec4 ci = Column(viewProjection, i);
    // Clip coordinate i is the point dotted with column i, so column 3 minus column i bounds the
    // positive side (right, top, far) and column 3 plus column i the negative side (left, bottom).
    planes[i][0] = PlaneOf(c3, ci, -1.0f);
    planes[i][1] = PlaneOf(c3, ci, 1.0f);
  }
  // Clip z runs 0..1: the near plane is column 2 itself.
  planes[2][1] = PlaneOf(Column(viewProjection, 2), V(0, 0, 0, 0), 1.0f);
  for (int i = 0; i < 8; ++i) {
    // Corner 0 takes the near, right and top planes (indices 1, 0, 0); corner 7 takes far, left
    // and bottom.
    const Vec4& z = planes[2][(i & 1) ^ 1];
    const Vec4& x = planes[0][(i >> 2) & 1];
    const Vec4& y = planes[1][(i >> 1) & 1];
    // A corner whose planes do not meet in one point stays at (0, 0, 0, 1).
    corners[i] = V(0, 0, 0, 1);
    IntersectThreePlanes(z, x, corners[i], y);
  }
}

namespace {

// Replaces the light's view and projection with the warped pair.
void Warp(const ShadowLight& light, Mat44& view, Mat44& projection) {
  // The view's third column is the light view's z axis in world space; cosGamma is minus its dot
  // with the direction.
  const Vec4 lightZ = V(view.m[0][2], view.m[1][2], view.m[2][2], 0);
  const float cosGamma = -Vec3Dot(light.direction, lightZ);
  Vec4 corners[8];
  ComputeFrustumCorners(projection, corners);  // in light-view space
  // The warp basis: y back toward the light, z the view direction in light-view space without
  // its y component, x completing the frame.
  Vec4 d;
  Vec4 dir = light.direction;
  dir.w = 0;
  Vec4Transform(d, dir, view);
  // Dropping y projects the direction into the basis's xz plane. A direction along y leaves zero
  // length, and zAxis then falls back to (0, 0, 1).
  d.y = 0;
  Vec4 zAxis = Normalised(d);
  if (Vec3Length(zAxis) == 0.0f) zAxis = V(0, 0, 1, 0);
  const Vec4 yAxis = V(0, 0, -1, 0);
  const Vec4 xAxis = Normalised(Cross(yAxis, zAxis));
  const float b[4][4] = {{xAxis.x, yAxis.x, zAxis.x, 0},
                         {xAxis.y, yAxis.y, zAxis.y, 0},
                         {xAxis.z, yAxis.z, zAxis.z, 0},
                         {0, 0, 0, 1}};
  const Mat44 basis = Rows(b);
  // The light-frustum corners are moved into the new basis and bounded by the axis-aligned box
  // lo-hi.
  Vec4 lo = V(1e30f, 1e30f, 1e30f, 1), hi = V(-1e30f, -1e30f, -1e30f, 1);
  for (Vec4& c : corners) {
    Vec4Transform(c, c, basis);
    lo = V(std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z), 1);
    hi = V(std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z), 1);
  }
  // Recovers near and far from the [2][2] and [3][2] terms: near 1 and far 20 store 20 / 19 and
  // -20 / 19, giving back 1 and 20.
  const float zn = -projection.m[3][2] / projection.m[2][2];
  const float zf = -projection.m[2][2] * zn / (1.0f - projection.m[2][2]);
  const float a = std::fmax(light.nearZ, zn);
  const float bb = std::fmin(light.farZ, zf);
  // Clamping at 1e-6 keeps sinGamma at least 0.001, so the division below never sees zero when the
  // direction is parallel to the light axis.
  const float sinGamma = std::sqrt(std::fmax(1.0f - cosGamma * cosGamma, 1e-6f));
  // The warp's near distance n grows with the geometric means of the clamped and full depth
  // ranges, scaled by warpWeight; with warpWeight 0, n is 0.1.
  const float n = ((std::sqrt(std::fmax(a * bb, 0.0f)) + a) + (std::sqrt(std::fmax(zn * zf, 0.0f)) + zn)) /
                      (2.0f * sinGamma) * light.warpWeight + 0.1f;
  // The centre sits n behind the nearest box face, so every corner has z of at least n relative to
  // it.
  const Vec4 centre = V((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, lo.z - n, 1);
  // maxZ starts above n, so f - n below is at least 0.001.
  float maxX = 1e-6f, maxY = 1e-6f, maxZ = n + 1e-3f;
  for (const Vec4& c : corners) {
    const float x = c.x - centre.x, y = c.y - centre.y, z = c.z - centre.z;
    if (z > 0.0f) {
      // Keeps the largest tangent of any corner in front of the centre; its reciprocal in pw
      // scales x and y so all corners fall within -1..1.
      maxX = std::fmax(maxX, std::fabs(x / z));
      maxY = std::fmax(maxY, std::fabs(y / z));
    }
    maxZ = std::fmax(maxZ, z);
  }
  const float f = maxZ;
  const float t[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-centre.x, -centre.y, -centre.z, 1}};
  const float pw[4][4] = {{1 / maxX, 0, 0, 0},
                          {0, 1 / maxY, 0, 0},
                          {0, 0, f / (f - n), 1},
                          {0, 0, -f * n / (f - n), 0}};
  // s remaps axes (input y to -z, input z to y) with an offset. r then scales x by 2 / mapScale
  // and z by 0.5 with a -0.25 offset; a mapScale of 0 is treated as 1.
  const float s[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, -0.5f, 1.5f, 1}};
  const float scale = light.mapScale != 0.0f ? light.mapScale : 1.0f;
  const float r[4][4] = {{2 / scale, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, -0.25f, 1}};
  Mat44 warpedView;
  // The view is multiplied by the basis so that view-space points come out in warp coordinates.
  // The projection chains translate, perspective, s and r in that order.
  Mat44Multiply(warpedView, view, basis);
  Mat44 p;
  Mat44Multiply(p, Rows(t), Rows(pw));
  Mat44Multiply(p, p, Rows(s));
  Mat44Multiply(p, p, Rows(r));
  view = warpedView;
  projection = p;
}

}  // namespace

void ComputeShadowProjection(const Mat44& cameraView, const Mat44& cameraProjection,
                             Mat44& lightView, Mat44& lightProjection, const ShadowLight& light) {
  (void)cameraView;
  (void)cameraProjection;
  Vec4 d = V(light.target.x - light.position.x, light.target.y - light.position.y,
             light.target.z - light.position.z, 0);
  d = Normalised(d);
  // Near-vertical directions switch the up vector to z, since an up parallel to the view direction
  // leaves the look-at frame undefined.
  const Vec4 up = std::fabs(d.y) > 0.99f ? V(0, 0, 1, 0) : V(0, 1, 0, 0);
  Mat44LookAtLH(lightView, light.position, light.target, up);
  // m11 is cot(fov / 2): a fov of pi / 2 gives 1.
  const float m11 = 1.0f / std::tan(light.fov * 0.5f);
  const float range = light.farZ - light.nearZ;
  // Left-handed depth: z = nearZ maps to 0 and z = farZ to 1. For example, near 1 and far 20 give
  // [2][2] = 20 / 19 and [3][2] = -20 / 19.
  const float p[4][4] = {{m11 / light.aspect, 0, 0, 0},
                         {0, m11, 0, 0},
                         {0, 0, light.farZ / range, 1},
                         {0, 0, -light.nearZ * light.farZ / range, 0}};
  lightProjection = Rows(p);
  Warp(light, lightView, lightProjection);
}
