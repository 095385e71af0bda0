/*
 * Fills and combines Mat44 values in the row-vector layout, each function writing through an out
 * reference. Functions whose header allows aliasing first copy the input they still need into a
 * local, or build the result in a local and assign out at the end.
 */
#include "core/Mat44.h"

void Mat44Copy(Mat44& out, const Mat44& m) { out = m; }

void Mat44Identity(Mat44& out) {
  out = Mat44{{{1.0f, 0.0f, 0.0f, 0.0f},
               {0.0f, 1.0f, 0.0f, 0.0f},
               {0.0f, 0.0f, 1.0f, 0.0f},
               {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void Mat44Multiply(Mat44& out, const Mat44& a, const Mat44& b) {
  // b is copied whole and each row of a is loaded into locals before that row of out is written.
  const Mat44 right = b;
  for (int row = 0; row < 4; ++row) {
    const float a0 = a.m[row][0];
    const float a1 = a.m[row][1];
    const float a2 = a.m[row][2];
    const float a3 = a.m[row][3];
    // One broadcast element of a times one row of b, accumulated in row order.
    for (int column = 0; column < 4; ++column) {
      out.m[row][column] = a0 * right.m[0][column] + a1 * right.m[1][column] +
                           a2 * right.m[2][column] + a3 * right.m[3][column];
    }
  }
}

void Mat44MultiplySafe(Mat44& out, const Mat44& a, const Mat44& b) {
  // Multiplies into a local, so out may be either input.
  Mat44 product;
  Mat44Multiply(product, a, b);
  out = product;
}

void Mat44Transpose(Mat44& out, const Mat44& m) {
  // The copy lets out be m: every entry is read from the copy after writes to out begin.
  const Mat44 source = m;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) out.m[row][column] = source.m[column][row];
  }
}

void Mat44Inverse(Mat44& out, const Mat44& m) {
  const float* a = m.m[0];
  const float* b = m.m[1];
  const float* c = m.m[2];
  const float* d = m.m[3];
  // The twelve 2x2 determinants of rows 0-1 and of rows 2-3.
  const float s0 = a[0] * b[1] - b[0] * a[1];
  const float s1 = a[0] * b[2] - b[0] * a[2];
  const float s2 = a[0] * b[3] - b[0] * a[3];
  const float s3 = a[1] * b[2] - b[1] * a[2];
  const float s4 = a[1] * b[3] - b[1] * a[3];
  const float s5 = a[2] * b[3] - b[2] * a[3];
  const float c0 = c[0] * d[1] - d[0] * c[1];
  const float c1 = c[0] * d[2] - d[0] * c[2];
  const float c2 = c[0] * d[3] - d[0] * c[3];
  const float c3 = c[1] * d[2] - d[1] * c[2];
  const float c4 = c[1] * d[3] - d[1] * c[3];
  const float c5 = c[2] * d[3] - d[2] * c[3];
  // Expansion by complementary 2x2 minors: for the identity s0 = c5 = 1 and the others are 0, so
  // det = 1 and r.m[0][0] = b[1] x c5 / det = 1.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  Mat44 r;
  r.m[0][0] = (b[1] * c5 - b[2] * c4 + b[3] * c3) / det;
  r.m[0][1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) / det;
  r.m[0][2] = (d[1] * s5 - d[2] * s4 + d[3] * s3) / det;
  r.m[0][3] = (-c[1] * s5 + c[2] * s4 - c[3] * s3) / det;
  r.m[1][0] = (-b[0] * c5 + b[2] * c2 - b[3] * c1) / det;
  r.m[1][1] = (a[0] * c5 - a[2] * c2 + a[3] * c1) / det;
  r.m[1][2] = (-d[0] * s5 + d[2] * s2 - d[3] * s1) / det;
  r.m[1][3] = (c[0] * s5 - c[2] * s2 + c[3] * s1) / det;
  r.m[2][0] = (b[0] * c4 - b[1] * c2 + b[3] * c0) / det;
  r.m[2][1] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) / det;
  r.m[2][2] = (d[0] * s4 - d[1] * s2 + d[3] * s0) / det;
  r.m[2][3] = (-c[0] * s4 + c[1] * s2 - c[3] * s0) / det;
  r.m[3][0] = (-b[0] * c3 + b[1] * c1 - b[2] * c0) / det;
  r.m[3][1] = (a[0] * c3 - a[1] * c1 + a[2] * c0) / det;
  r.m[3][2] = (-d[0] * s3 + d[1] * s1 - d[2] * s0) / det;
  r.m[3][3] = (c[0] * s3 - c[1] * s1 + c[2] * s0) / det;
  // Built in r and assigned at the end, since every entry reads all of m.
  out = r;
}

void Mat44LookAtLH(Mat44& out, const Vec4& eye, const Vec4& target, const Vec4& up) {
  Vec4 forward;
  Vec4Sub(forward, target, eye);
  Vec4 z;
  Vec4Normalize(z, forward);
  Vec4 side;
  Vec3Cross(side, up, z);
  Vec4 x;
  Vec4Normalize(x, side);
  Vec4 y;
  // x and z are unit and perpendicular, so their cross product is already unit and needs no
  // normalizing.
  Vec3Cross(y, z, x);
  // The axes fill the columns and row 3 holds minus the eye's projection on each, so the eye maps
  // to the origin.
  out = Mat44{{{x.x, y.x, z.x, 0.0f},
               {x.y, y.y, z.y, 0.0f},
               {x.z, y.z, z.z, 0.0f},
               {-Vec3Dot(x, eye), -Vec3Dot(y, eye), -Vec3Dot(z, eye), 1.0f}}};
}

void Mat44RotationXYZ(Mat44& out, float ax, float ay, float az) {
  const float sx = SinF(ax), cx = CosF(ax);
  const float sy = SinF(ay), cy = CosF(ay);
  const float sz = SinF(az), cz = CosF(az);
  out = Mat44{{{cy * cz, cy * sz, -sy, 0.0f},
               {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f},
               {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f},
               {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void Mat44PreRotateZ(Mat44& out, const Mat44& src, float angle) {
  const float s = SinF(angle);
  const float c = CosF(angle);
  Mat44 r = src;
  // Only columns 0 to 2 are recombined; column 3 of rows 0 and 1 keeps src's value through the
  // copy.
  for (int column = 0; column < 3; ++column) {
    r.m[0][column] = c * src.m[0][column] + s * src.m[1][column];
    r.m[1][column] = c * src.m[1][column] - s * src.m[0][column];
  }
  out = r;
}

void MatrixRotateZ(Mat44& out, const Mat44& in, float sine, float cosine) {
  Mat44 r = in;
  // Each row mixes its column 0 and 1 entries, so all four rows, translation included, are
  // rotated.
  for (int row = 0; row < 4; ++row) {
    r.m[row][0] = in.m[row][0] * cosine - in.m[row][1] * sine;
    r.m[row][1] = in.m[row][0] * sine + in.m[row][1] * cosine;
  }
  out = r;
}

void MatrixRotateX(Mat44& out, const Mat44& in, float sine, float cosine) {
  Mat44 r = in;
  for (int row = 0; row < 4; ++row) {
    r.m[row][1] = in.m[row][1] * cosine - in.m[row][2] * sine;
    r.m[row][2] = in.m[row][1] * sine + in.m[row][2] * cosine;
  }
  out = r;
}

void MatrixRotateY(Mat44& out, const Mat44& in, float sine, float cosine) {
  Mat44 r = in;
  for (int row = 0; row < 4; ++row) {
    r.m[row][0] = in.m[row][0] * cosine + in.m[row][2] * sine;
    r.m[row][2] = in.m[row][2] * cosine - in.m[row][0] * sine;
  }
  out = r;
}

void Mat44PerspectiveFovLH(Mat44& out, float fov, float aspect, float nearZ, float farZ) {
  const float yScale = 1.0f / TanF(fov * 0.5f);
  Mat44Identity(out);
  out.m[0][0] = yScale / aspect;
  out.m[1][1] = yScale;
  // With near 1 and far 101, m22 = 1.01 and m32 = -1.01; column 3 copies depth into w, so depth 1
  // gives z 0 and depth 101 gives (102.01 - 1.01) / 101 = 1 after the divide.
  out.m[2][2] = farZ / (farZ - nearZ);
  out.m[2][3] = 1.0f;
  out.m[3][2] = -nearZ * farZ / (farZ - nearZ);
  out.m[3][3] = 0.0f;
}

void Mat44ShadowTexBias(Mat44& out, float w, float h) {
  // Halves x and y and flips y, then shifts by 0.5 plus half a texel: clip x -1 with w 1024 lands
  // on u = 0.5 / 1024. Column 2 is zero, so z comes out 0.
  out = Mat44{{{0.5f, 0.0f, 0.0f, 0.0f},
               {0.0f, -0.5f, 0.0f, 0.0f},
               {0.0f, 0.0f, 0.0f, 0.0f},
               {0.5f / w + 0.5f, 0.5f / h + 0.5f, 0.0f, 1.0f}}};
}
