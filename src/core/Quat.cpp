/*
 * Converts between quaternions stored as x, y, z, w, Mat44 rotations and Euler angles, and
 * combines, rotates with and interpolates quaternions. Matrix conversions follow the Mat44
 * row-vector layout, and QuatToEulerXYZ goes through Mat44FromQuat.
 */
#include "core/Quat.h"

#include <bit>
#include <cmath>

namespace {

// p x q in Hamilton's convention.
Quat Hamilton(const Quat& p, const Quat& q) {
  return Quat{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
              p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
              p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
              p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

float Atan2F(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float AcosF(float value) { return static_cast<float>(std::acos(static_cast<double>(value))); }

// Above this dot product two quaternions are blended linearly: the arc is too short for the
// sine weights to be accurate.
const float kSlerpLinearThreshold = std::bit_cast<float>(0x3F7FFFFEu);

}  // namespace

void Mat44FromQuat(Mat44& out, const Quat& q) {
  const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Scaling by 2 / norm gives a rotation for a quaternion of any length; a zero quaternion gives s
  // = 0 and so the identity.
  const float s = norm == 0.0f ? 0.0f : 2.0f / norm;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  out = Mat44{{{1.0f - s * (yy + zz), s * (xy + wz), s * (xz - wy), 0.0f},
               {s * (xy - wz), 1.0f - s * (xx + zz), s * (yz + wx), 0.0f},
               {s * (xz + wy), s * (yz - wx), 1.0f - s * (xx + yy), 0.0f},
               {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void QuatFromMat44(Quat& out, const Mat44& m) {
  const float m00 = m.m[0][0], m01 = m.m[0][1], m02 = m.m[0][2];
  const float m10 = m.m[1][0], m11 = m.m[1][1], m12 = m.m[1][2];
  const float m20 = m.m[2][0], m21 = m.m[2][1], m22 = m.m[2][2];
  const float trace = m00 + m11 + m22;
  // The branch taken by the largest of trace and diagonal entries keeps root away from 0. For the
  // identity the trace is 3: root 2, w 1 and x, y, z 0.
  if (trace >= 0.0f) {
    const float root = SqrtF(trace + 1.0f);
    const float f = 0.5f / root;
    out = Quat{(m12 - m21) * f, (m20 - m02) * f, (m01 - m10) * f, root * 0.5f};
  } else if (m00 >= m11 && m00 >= m22) {
    const float root = SqrtF(m00 - m11 - m22 + 1.0f);
    const float f = 0.5f / root;
    out = Quat{root * 0.5f, (m10 + m01) * f, (m20 + m02) * f, (m12 - m21) * f};
  } else if (m11 >= m22) {
    const float root = SqrtF(m11 - m22 - m00 + 1.0f);
    const float f = 0.5f / root;
    out = Quat{(m10 + m01) * f, root * 0.5f, (m21 + m12) * f, (m20 - m02) * f};
  } else {
    const float root = SqrtF(m22 - m00 - m11 + 1.0f);
    const float f = 0.5f / root;
    out = Quat{(m20 + m02) * f, (m21 + m12) * f, root * 0.5f, (m01 - m10) * f};
  }
}

void QuatRotationXYZ(Quat& out, float ax, float ay, float az) {
  const float sx = SinF(ax * 0.5f), cx = CosF(ax * 0.5f);
  const float sy = SinF(ay * 0.5f), cy = CosF(ay * 0.5f);
  const float sz = SinF(az * 0.5f), cz = CosF(az * 0.5f);
  out = Quat{cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx,
             sz * cy * cx - cz * sy * sx, sz * sy * sx + cz * cy * cx};
}

void QuatToEulerXYZ(const Quat& q, float& ax, float& ay, float& az) {
  Quat unit;
  // Normalized first so the matrix holds pure rotation terms.
  QuatNormalize(unit, q);
  Mat44 m;
  Mat44FromQuat(m, unit);
  const float m02 = m.m[0][2];
  const float cosY = 1.0f - m02 * m02;
  // cosY is the square of cos ay, and its root is taken as non-negative, so ay stays within
  // -pi/2..pi/2.
  ay = Atan2F(-m02, cosY <= 0.0f ? 0.0f : SqrtF(cosY));
  const float r = SqrtF(m.m[0][1] * m.m[0][1] + m.m[0][0] * m.m[0][0]);
  float sz = 0.0f;
  float cz = 1.0f;
  // At r = 0, where ay is at plus or minus pi/2, az is set to 0 and ax is read from rows 1 and 2
  // alone.
  if (r != 0.0f) {
    sz = m.m[0][1] / r;
    cz = m.m[0][0] / r;
  }
  az = Atan2F(sz, cz);
  // In the layout Mat44RotationXYZ builds, rows 1 and 2 turned back by az give sin ax and cos ax:
  // m20 sz - m21 cz = sin ax.
  ax = Atan2F(m.m[2][0] * sz - m.m[2][1] * cz, m.m[1][1] * cz - m.m[1][0] * sz);
}

void QuatNormalize(Quat& out, const Quat& q) {
  const float length = SqrtF(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (length == 0.0f) {
    // A zero quaternion normalizes to the identity rather than dividing by 0.
    out = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  out = Quat{q.x / length, q.y / length, q.z / length, q.w / length};
}

void QuatMultiply(Quat& out, const Quat& a, const Quat& b) {
  // Term by term this is Hamilton(b, a), b times a in Hamilton's convention.
  const Quat product{a.x * b.w + a.w * b.x + a.z * b.y - a.y * b.z,
                     a.y * b.w + a.x * b.z + a.w * b.y - a.z * b.x,
                     a.y * b.x + a.z * b.w + a.w * b.z - a.x * b.y,
                     a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  out = product;
}

void QuatRotateVector(Vec4& v, const Quat& q) {
  const Quat pure{v.x, v.y, v.z, 0.0f};
  const Quat conjugate{-q.x, -q.y, -q.z, q.w};
  // q v q*; for a unit q this rotates v, and the scalar part, which lands in w, is 0 up to
  // rounding.
  const Quat rotated = Hamilton(Hamilton(q, pure), conjugate);
  v = Vec4{rotated.x, rotated.y, rotated.z, rotated.w};
}

void QuatRotateVectorTo(Vec4& out, const Vec4& v, const Quat& q) {
  Vec4 copy = v;
  QuatRotateVector(copy, q);
  out = copy;
}

void QuatRotationArc(Quat& out, const Vec4& u, const Vec4& v) {
  Vec4 sum;
  Vec4Add(sum, u, v);
  Vec4 half;
  Vec4Normalize(half, sum);
  Vec4 axis;
  Vec3Cross(axis, u, half);
  // For unit u and v, half bisects them, so u . half = cos(theta/2) and the cross product has
  // length sin(theta/2): the quaternion of the turn from u to v.
  out = Quat{axis.x, axis.y, axis.z, Vec3Dot(u, half)};
}

void QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Quat end = b;
  // Negating b when the dot is negative picks the shorter of the two arcs; both quaternions stand
  // for the same rotation.
  if (d < 0.0f) {
    end = Quat{-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float weightA = 1.0f - t;
  float weightB = t;
  if (d < kSlerpLinearThreshold) {
    const float theta = AcosF(d);
    const float sinTheta = SqrtF(1.0f - d * d);
    // With d = 0 and t = 0.5, theta is pi/2 and both weights are sin(pi/4), about 0.707.
    weightA = SinF((1.0f - t) * theta) / sinTheta;
    weightB = SinF(t * theta) / sinTheta;
  }
  out = Quat{weightA * a.x + weightB * end.x, weightA * a.y + weightB * end.y,
             weightA * a.z + weightB * end.z, weightA * a.w + weightB * end.w};
}
