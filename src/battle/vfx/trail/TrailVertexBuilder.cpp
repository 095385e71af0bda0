// The strip of one trail segment: both borders are cubic Hermite curves through the recorded
// edges, sampled between every two points from the newest to the oldest, alternating edge A and
// edge B. Every format shares the geometry and writes its own elements.
#include <cstring>

#include "battle/vfx/trail/TrailGenerator.h"

namespace {

// The elements a format writes, in order after the position.
struct Shape {
  // Whether each vertex carries a normal, written right after the position.
  bool normal;
  bool flippedNormals;  // an interval whose end normals disagree turns the far one over
  // Number of UV pairs per vertex; the builders below pass 0, 1 or 2, which is the room Corner
  // has.
  int32_t uvSets;
  bool tangent;
};

// A componentwise blend that includes w: s = 0 gives a, s = 1 gives b, s = 0.5 the midpoint.
Vec4 Lerp(const Vec4& a, const Vec4& b, float s) {
  return Vec4{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z), a.w + s * (b.w - a.w)};
}

// Divides by the length of xyz only, yet scales w as well; a zero-length vector comes back
// unchanged instead of being divided by zero.
Vec4 Normalised(const Vec4& v) {
  const float length = SqrtF(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? Vec4{v.x / length, v.y / length, v.z / length, v.w / length} : v;
}

// Truncates, so 0.5 gives 127; the negated test sends NaN as well as negatives to 0, and 1 or more
// gives 255.
uint32_t ColorByte(float c) {
  const float scaled = c * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

// w goes in bits 24 to 31, then x, y and z: w = 1, x = 1, y = z = 0 gives 0xFFFF0000.
uint32_t Pack(const Vec4& rgba) {
  return ColorByte(rgba.w) << 24 | ColorByte(rgba.x) << 16 | ColorByte(rgba.y) << 8 | ColorByte(rgba.z);
}

// At s = 0 the start colour is returned untouched; otherwise every channel of the blend is clamped
// below at 0, and ColorByte clamps the top.
Vec4 ColorAt(const Vec4& p, const Vec4& q, float s) {
  if (s == 0.0f) return p;
  Vec4 c = Lerp(p, q, s);
  c.x = c.x < 0 ? 0 : c.x;
  c.y = c.y < 0 ? 0 : c.y;
  c.z = c.z < 0 ? 0 : c.z;
  c.w = c.w < 0 ? 0 : c.w;
  return c;
}

// A sequential cursor into the vertex buffer with no bounds checks, so the segment's buffer must
// hold every vertex Build writes.
struct Writer {
  uint8_t* at;
  void Floats(const float* v, int n) {
    std::memcpy(at, v, static_cast<size_t>(n) * 4);
    at += n * 4;
  }
  void Vec3(const Vec4& v) {
    const float f[3] = {v.x, v.y, v.z};
    Floats(f, 3);
  }
  void Word(uint32_t w) {
    std::memcpy(at, &w, 4);
    at += 4;
  }
  // Leaves the bytes as they are, so UVs written by an earlier build stay in place.
  void Skip(int bytes) { at += bytes; }
};

struct Corner {
  Vec4 position, normal, tangent;
  float u[2], v[2];
  uint32_t color;
};

// With writeUv false the UV bytes are skipped, not zeroed, which keeps the vertex stride the same
// as when they are written.
void Write(Writer& w, const Corner& c, const Shape& shape, bool writeUv) {
  w.Vec3(c.position);
  if (shape.normal) w.Vec3(c.normal);
  for (int j = 0; j < shape.uvSets; ++j) {
    if (writeUv) {
      const float uv[2] = {c.u[j], c.v[j]};
      w.Floats(uv, 2);
    } else {
      w.Skip(8);
    }
  }
  if (shape.tangent) w.Vec3(c.tangent);
  w.Word(c.color);
}

// Writes (count - 1) * (d + 1) * 2 + 2 vertices, with A and B corners alternating, then the oldest
// point's two edges; count 3 and d 2 give 2 * 3 * 2 + 2 = 14.
void Build(TrailSegment& s, float step, const Shape& shape) {
  // With fewer than two points there is no interval, so nothing is written.
  if (s.count < 2) return;
  const uint32_t flags = s.item.flags;
  const bool textured = shape.uvSets > 0;
  // With fixed UVs, once the segment's time passes delay plus duration plus one step, UVs stop
  // being written and the buffer keeps the last ones.
  const bool writeUv = !(textured && (flags & kTrailFixUv) && s.time > s.item.delay + s.item.duration + step);
  // Tiled, each interval runs v from the base to base + 1 instead of sharing uv[j][3] across the
  // strip.
  const bool tile = textured && (flags & kTrailTileIntervals);
  // A mirrored trail turns every tangent over.
  const float sigma = (flags & kTrailMirrored) ? -1.0f : 1.0f;
  const int32_t d = s.subdivisions;
  const float intervals = static_cast<float>(s.count - 1);
  Writer w{s.vertices};
  Corner k[2];
  for (int32_t i = 0; i + 1 < s.count; ++i) {
    const TrailPoint& p = *s.Point(i);
    const TrailPoint& q = *s.Point(i + 1);
    const Vec4* pe[2] = {&p.edgeA, &p.edgeB};
    const Vec4* qe[2] = {&q.edgeA, &q.edgeB};
    const Vec4* pt[2] = {&p.tangentA, &p.tangentB};
    const Vec4* qt[2] = {&q.tangentA, &q.tangentB};
    const Vec4* pn[2] = {&p.normalA, &p.normalB};
    Vec4 qn[2] = {q.normalA, q.normalB};
    const Vec4* pc[2] = {&p.colorA, &p.colorB};
    const Vec4* qc[2] = {&q.colorA, &q.colorB};
    for (int e = 0; e < 2 && shape.flippedNormals; ++e) {
      // A dot product at or below zero means the end normals point apart; flipping the far one
      // keeps their blend from passing through zero length.
      if (pn[e]->x * qn[e].x + pn[e]->y * qn[e].y + pn[e]->z * qn[e].z <= 0.0f) {
        qn[e] = Vec4{-qn[e].x, -qn[e].y, -qn[e].z, -qn[e].w};
      }
    }
    // Untiled with d = 3, s1 is 0, 0.25, 0.5 and 0.75, so it never reaches 1, and the next
    // interval's sample 0 (or the closing pair) supplies the end point; tiled, s1 = sample / d
    // does reach 1.
    for (int32_t sample = 0; sample <= d; ++sample) {
      const float s1 = tile ? static_cast<float>(sample) / static_cast<float>(d)
                            : static_cast<float>(sample) / static_cast<float>(d + 1);
      const float s2 = s1 * s1;
      const float s3 = s2 * s1;
      // The Hermite basis: at s1 = 0 only h00 is 1 (the start edge) and at s1 = 1 only h01 is; s1
      // = 0.5 gives 0.5, 0.5, 0.125 and -0.125.
      const float h00 = 2 * s3 - 3 * s2 + 1, h01 = 3 * s2 - 2 * s3, h10 = s3 - 2 * s2 + s1, h11 = s3 - s2;
      for (int e = 0; e < 2; ++e) {
        Corner& c = k[e];
        const Vec4 &a = *pe[e], &b = *qe[e], &ta = *pt[e], &tb = *qt[e];
        c.position = Vec4{h00 * a.x + h01 * b.x + h10 * ta.x + h11 * tb.x, h00 * a.y + h01 * b.y + h10 * ta.y + h11 * tb.y,
                          h00 * a.z + h01 * b.z + h10 * ta.z + h11 * tb.z, 1.0f};
        c.color = Pack(ColorAt(*pc[e], *qc[e], s1));
        // Normals and tangents are blended linearly rather than along the curve, then
        // renormalised.
        c.normal = Normalised(Lerp(*pn[e], qn[e], s1));
        const Vec4 t = Normalised(Lerp(ta, tb, s1));
        c.tangent = Vec4{t.x * sigma, t.y * sigma, t.z * sigma, 0};
        for (int j = 0; j < shape.uvSets; ++j) {
          // u selects the edge: A sits at uv[j][0] and B at uv[j][0] + uv[j][2].
          c.u[j] = s.uv[j][0] + static_cast<float>(e) * s.uv[j][2];
          // Untiled, v spans the whole strip: with count 5 (4 intervals), i = 1 and s1 = 0.5, v =
          // base + 1.5 * uv[j][3] / 4.
          c.v[j] = tile ? s.uv[j][1] + s1 : s.uv[j][1] + (static_cast<float>(i) + s1) * s.uv[j][3] / intervals;
        }
        Write(w, c, shape, writeUv);
      }
    }
  }
  // The oldest point closes the strip with its recorded edges, normals and tangents unblended, and
  // its v is base + uv[j][3].
  const TrailPoint& oldest = *s.Point(s.count - 1);
  const Vec4* edges[2] = {&oldest.edgeA, &oldest.edgeB};
  const Vec4* normals[2] = {&oldest.normalA, &oldest.normalB};
  const Vec4* tangents[2] = {&oldest.tangentA, &oldest.tangentB};
  const Vec4* colors[2] = {&oldest.colorA, &oldest.colorB};
  for (int e = 0; e < 2; ++e) {
    Corner c{};
    c.position = *edges[e];
    c.normal = *normals[e];
    c.tangent = Vec4{tangents[e]->x * sigma, tangents[e]->y * sigma, tangents[e]->z * sigma, 0};
    c.color = Pack(*colors[e]);
    for (int j = 0; j < shape.uvSets; ++j) {
      c.u[j] = s.uv[j][0] + static_cast<float>(e) * s.uv[j][2];
      c.v[j] = s.uv[j][1] + s.uv[j][3];
    }
    Write(w, c, shape, writeUv);
  }
}

}  // namespace

// The eight builders, by the vertex format they write.
struct TrailVertexBuilders {
  // The Shape fields in order are normal, flipped normals, UV sets and tangent; every format with
  // both a normal and UVs flips disagreeing normals.
  static void BuildPositionColor(TrailSegment& s, float step) { Build(s, step, {false, false, 0, false}); }
  static void BuildPositionUvColor(TrailSegment& s, float step) { Build(s, step, {false, false, 1, false}); }
  static void BuildPositionUv2Color(TrailSegment& s, float step) { Build(s, step, {false, false, 2, false}); }
  static void BuildPositionNormalColor(TrailSegment& s, float step) { Build(s, step, {true, false, 0, false}); }
  static void BuildPositionNormalUvColor(TrailSegment& s, float step) { Build(s, step, {true, true, 1, false}); }
  static void BuildPositionNormalUv2Color(TrailSegment& s, float step) { Build(s, step, {true, true, 2, false}); }
  static void BuildPositionNormalUvTangentColor(TrailSegment& s, float step) { Build(s, step, {true, true, 1, true}); }
  static void BuildPositionNormalUv2TangentColor(TrailSegment& s, float step) { Build(s, step, {true, true, 2, true}); }
};

// Any declaration number not listed gives null, so the caller checks the result before calling it.
TrailVertexBuilder TrailGenerator::BuilderOf(int32_t declaration) {
  switch (declaration) {
    case 1: return &TrailVertexBuilders::BuildPositionColor;
    case 3: return &TrailVertexBuilders::BuildPositionUvColor;
    case 7: return &TrailVertexBuilders::BuildPositionUv2Color;
    case 9: return &TrailVertexBuilders::BuildPositionNormalColor;
    case 11: return &TrailVertexBuilders::BuildPositionNormalUvColor;
    case 13: return &TrailVertexBuilders::BuildPositionNormalUv2Color;
    case 15: return &TrailVertexBuilders::BuildPositionNormalUvTangentColor;
    case 17: return &TrailVertexBuilders::BuildPositionNormalUv2TangentColor;
    default: return nullptr;
  }
}
