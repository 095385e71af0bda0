#pragma once
// Small vector helpers of the dynamics chains. They work on x, y and z; a sum keeps the w of
// its first term (positions keep w = 1 through X += V x dt), every other result has w = 0.
#include "core/Mat44.h"
#include "core/Vec4.h"

namespace scd {

inline Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
inline Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vec4 Scale(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 0.0f}; }
inline float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vec4& v) { return SqrtF(Dot(v, v)); }
inline Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// v / |v|, or v itself when its length is zero.
inline Vec4 Normalized(const Vec4& v) {
  const float length = Length(v);
  return length > 0.0f ? Scale(v, 1.0f / length) : Vec4{v.x, v.y, v.z, 0.0f};
}
inline Vec4 Row(const Mat44& m, int32_t r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }
// The translation row as a point (w = 1).
inline Vec4 Translation(const Mat44& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }
// (p, 1) x m.
inline Vec4 TransformPoint(const Vec4& p, const Mat44& m) {
  Vec4 out;
  TransformPoint4(m, p, out);
  out.w = 1.0f;
  return out;
}

}  // namespace scd
