#pragma once
// Four-float vector for points and directions, with the scalar helpers the math code shares.
// Operations keep w unless they say otherwise; most callers hold 0 (direction) or 1 (point) in it.
#include <cstdint>

struct alignas(16) Vec4 {
  float x;
  float y;
  float z;
  float w;
};
static_assert(sizeof(Vec4) == 16);

struct Mat44;

// Trigonometry and roots are evaluated in double precision and rounded once to float, so every
// build gets the same values from the same inputs.
float SqrtF(float value);
float SinF(float angle);
float CosF(float angle);
float TanF(float angle);
float AtanF(float value);

void Vec4Set(Vec4& out, float x, float y, float z, float w);
// The same with the output last, for callers that build the values first.
void Vec4SetValues(float x, float y, float z, float w, Vec4& out);

void Vec4AddInPlace(Vec4& a, const Vec4& b);  // a += b
void Vec4SubInPlace(Vec4& a, const Vec4& b);  // a -= b
// out = a + b and out = a - b; out may be either input.
void Vec4Add(Vec4& out, const Vec4& a, const Vec4& b);
void Vec4Sub(Vec4& out, const Vec4& a, const Vec4& b);
void Vec4Scale(Vec4& v, float s);  // all four lanes

float Vec3Dot(const Vec4& a, const Vec4& b);
float Vec3Length(const Vec4& v);
float Vec3Distance(const Vec4& a, const Vec4& b);

// out = v scaled on all four lanes by 1 / length(x, y, z); a zero length leaves the copy as it
// is. Returns the length.
float Vec4Normalize(Vec4& out, const Vec4& v);
// out.xyz = a.xyz x b.xyz, out.w = a.w; out may be either input.
void Vec3Cross(Vec4& out, const Vec4& a, const Vec4& b);
// out = v x M (row vector) over all four components; out may be v.
void Vec4Transform(Vec4& out, const Vec4& v, const Mat44& m);
// out = (point.x, point.y, point.z, 1) x M, all four components kept; out may be point.
void TransformPoint4(const Mat44& m, const Vec4& point, Vec4& out);
