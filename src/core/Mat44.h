#pragma once
// 4x4 matrix for row vectors: a point transforms as v' = v x M, rows 0-2 hold the basis and row 3
// the translation, and A x B applies A first. Shader constants and skin matrices go to the device
// transposed (Mat44Transpose); everything else keeps this layout.
#include "core/Vec4.h"

struct alignas(16) Mat44 {
  float m[4][4];
};
static_assert(sizeof(Mat44) == 64);

void Mat44Copy(Mat44& out, const Mat44& m);
void Mat44Identity(Mat44& out);
// out = a x b. b is read whole before anything is written and a row by row, so out may be a but
// not b; Mat44MultiplySafe allows either.
void Mat44Multiply(Mat44& out, const Mat44& a, const Mat44& b);
void Mat44MultiplySafe(Mat44& out, const Mat44& a, const Mat44& b);
// out may be m.
void Mat44Transpose(Mat44& out, const Mat44& m);
// Inverse by cofactors over the determinant. A singular matrix is not caught: its inverse holds
// infinities or NaNs. out may be m.
void Mat44Inverse(Mat44& out, const Mat44& m);
// Left-handed view matrix looking from eye toward target.
void Mat44LookAtLH(Mat44& out, const Vec4& eye, const Vec4& target, const Vec4& up);
// Rotation about X, then Y, then Z (radians): RotX(ax) x RotY(ay) x RotZ(az).
void Mat44RotationXYZ(Mat44& out, float ax, float ay, float az);
// out = RotZ(angle) x src: only the x, y, z of rows 0 and 1 change. out may be src.
void Mat44PreRotateZ(Mat44& out, const Mat44& src, float angle);
// out = in x RotZ, the rotation given by its sine and cosine (m00 = m11 = cosine, m01 = sine,
// m10 = -sine): only columns 0 and 1 change. out may be in.
void MatrixRotateZ(Mat44& out, const Mat44& in, float sine, float cosine);
// out = in x RotX (m11 = m22 = cosine, m12 = sine, m21 = -sine): only columns 1 and 2 change.
void MatrixRotateX(Mat44& out, const Mat44& in, float sine, float cosine);
// out = in x RotY (m00 = m22 = cosine, m20 = sine, m02 = -sine): only columns 0 and 2 change.
void MatrixRotateY(Mat44& out, const Mat44& in, float sine, float cosine);
// Left-handed perspective projection with a vertical field of view (radians): clip z runs from 0
// at the near plane to 1 at the far plane, and clip w is the view depth.
void Mat44PerspectiveFovLH(Mat44& out, float fov, float aspect, float nearZ, float farZ);
// Texture-space bias of a shadow map of w x h texels: maps clip space to texture coordinates
// and moves them to the texel centres.
void Mat44ShadowTexBias(Mat44& out, float w, float h);
