#pragma once
// Quaternion (x, y, z, w with w the scalar). A unit quaternion q rotates v as
// q x (v, 0) x conj(q) (Hamilton products); QuatMultiply composes in the order the rotations
// apply, like the row-vector matrices.
#include "core/Mat44.h"
#include "core/Vec4.h"

struct alignas(16) Quat {
  float x;
  float y;
  float z;
  float w;
};
static_assert(sizeof(Quat) == 16);

// Rotation matrix of q, scaled by 2 / |q|^2 so that q need not be unit; the zero quaternion gives
// the identity rotation.
void Mat44FromQuat(Mat44& out, const Quat& q);
// Quaternion of the rotation part of m (trace method, else the largest diagonal element).
void QuatFromMat44(Quat& out, const Mat44& m);
// The quaternion of Mat44RotationXYZ(ax, ay, az).
void QuatRotationXYZ(Quat& out, float ax, float ay, float az);
// Angles that Mat44RotationXYZ turns back into q (ay within [-pi/2, pi/2]).
void QuatToEulerXYZ(const Quat& q, float& ax, float& ay, float& az);
// q / |q|; the zero quaternion gives the identity (0, 0, 0, 1). out may be q.
void QuatNormalize(Quat& out, const Quat& q);
// Rotation a followed by rotation b (the Hamilton product b x a). out may be either input.
void QuatMultiply(Quat& out, const Quat& a, const Quat& b);
// v <- q x (v.xyz, 0) x conj(q); the product's w lands in v.w.
void QuatRotateVector(Vec4& v, const Quat& q);
void QuatRotateVectorTo(Vec4& out, const Vec4& v, const Quat& q);
// Shortest rotation taking unit vector u to unit vector v; opposite vectors give the zero
// quaternion.
void QuatRotationArc(Quat& out, const Vec4& u, const Vec4& v);
// Spherical interpolation along the shorter arc; nearly equal inputs blend linearly.
void QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t);
