// The per-frame work of one trail segment: its clock, recording the newest point from the owner's
// body point while it emits, ageing the others (width, drift, wave, colour), turning them to the
// camera, normals and spline tangents, the texture rectangles, and the vertex build.
#include <algorithm>
#include <cmath>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "core/PackedColor.h"
#include "graphics/view/Camera.h"

namespace {

Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
// Unlike Add, Sub also subtracts w.
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vec4 Mul(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }
float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length3(const Vec4& v) { return SqrtF(Dot3(v, v)); }
Vec4 Cross3(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// All four components scaled by 1 / length of (x, y, z); a zero length leaves v unchanged.
Vec4 Normalised(const Vec4& v) {
  const float length = Length3(v);
  return length > 0.0f ? Mul(v, 1.0f / length) : v;
}
// The weight of the second chord: l1 / (l1 + l2), a half when both chords have no length.
float ChordWeight(float l1, float l2) { return l1 + l2 > 0.0f ? l1 / (l1 + l2) : 0.5f; }

// The eye in the same origin-relative space as point positions.
Vec4 RelativeEye(const TrailInstance& instance, const Camera& camera) { return Sub(camera.eye, instance.origin); }

// Point(i - 1) is the newer neighbour and Point(i + 1) the older. The direction blends the two
// chords by ChordWeight: lengths 1 and 3 give weight 0.25, so d = 0.75 d1 + 0.25 d2. The side is
// made a unit vector across direction and view, reversed unless the segment is mirrored.
void FaceCamera(TrailSegment& s, int32_t i, const Camera& camera) {
  TrailPoint* p = s.Point(i);
  if (s.count < 2 || p == nullptr) return;
  const TrailPoint* o = s.Point(i - 1);
  const TrailPoint* q = s.Point(i + 1);
  const Vec4 view = Normalised(Sub(camera.interest, camera.eye));
  Vec4 d;
  if (o == nullptr) {
    if (q == nullptr) return;
    d = Normalised(Sub(q->position, p->position));
  } else if (q == nullptr) {
    d = Normalised(Sub(p->position, o->position));
  } else {
    const Vec4 d1 = Sub(p->position, o->position);
    const Vec4 d2 = Sub(q->position, p->position);
    d = Normalised(Add(d1, Mul(Sub(d2, d1), ChordWeight(Length3(d1), Length3(d2)))));
  }
  const Vec4 side = Cross3(d, view);
  p->side = (s.item.flags & kTrailMirrored) ? Normalised(side) : Normalised(Mul(side, -1.0f));
}

// 1 while the point lives, 0 when it expires.
int32_t AgePoint(TrailSegment& s, TrailPoint& point, float k) {
  // Once emission has ended, with one ageing step of slack, and kTrailHoldAges is set, points
  // older than the newest keep their age; with no points left the point takes full life and
  // expires.
  if (s.time > s.item.delay + s.item.duration + k && (s.item.flags & kTrailHoldAges)) {
    if (s.count == 0) {
      point.age = s.item.life;
      return 0;
    }
    if (point.age > s.Point(0)->age) return 1;
  }
  point.age += k;
  return s.item.life > point.age ? 1 : 0;
}

// The normal of edge X of P from the triangle (X, Y, Z), facing the eye, bent by b.
Vec4 EdgeNormal(const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& relEye, const Vec4* bend, float weight) {
  const Vec4 e1 = Sub(y, x);
  const Vec4 e2 = Sub(z, x);
  Vec4 n = Cross3(e1, e2);
  // The face normal is turned to the eye's side before the bend is added, so weight 0 leaves it
  // unbent; without a given bend, b points away from the midpoint of y and z.
  if (Dot3(Sub(relEye, x), n) <= 0.0f) n = Mul(n, -1.0f);
  n = Normalised(n);
  const Vec4 b = bend != nullptr ? *bend : Normalised(Sub(Mul(e1, -1.0f), e2));
  Vec4 out = Normalised(Add(n, Mul(b, weight)));
  out.w = 0.0f;
  return out;
}

void ComputeNormals(TrailSegment& s, int32_t i, const Vec4& relEye) {
  TrailPoint* p = s.Point(i);
  const TrailPoint* o = s.Point(i - 1);
  const TrailPoint* q = s.Point(i + 1);
  if (p == nullptr || s.count < 2) return;
  const float w = s.item.normalBend;
  // Interior points bend each edge's normal outward across the ribbon, A away from B and B away
  // from A; the two end points use the triangle to their one neighbour and its default bend.
  if (o != nullptr && q != nullptr) {
    const Vec4 bendA = Normalised(Sub(p->edgeA, p->edgeB));
    const Vec4 bendB = Normalised(Sub(p->edgeB, p->edgeA));
    p->normalA = EdgeNormal(p->edgeA, p->edgeB, q->edgeA, relEye, &bendA, w);
    p->normalB = EdgeNormal(p->edgeB, q->edgeA, q->edgeB, relEye, &bendB, w);
  } else if (q != nullptr) {
    p->normalA = EdgeNormal(p->edgeA, p->edgeB, q->edgeA, relEye, nullptr, w);
    p->normalB = EdgeNormal(p->edgeB, q->edgeA, q->edgeB, relEye, nullptr, w);
  } else if (o != nullptr) {
    p->normalA = EdgeNormal(p->edgeA, o->edgeB, o->edgeA, relEye, nullptr, w);
    p->normalB = EdgeNormal(p->edgeB, p->edgeA, o->edgeB, relEye, nullptr, w);
  }
}

void ComputeTangents(TrailSegment& s, int32_t i) {
  TrailPoint* p = s.Point(i);
  const TrailPoint* o = s.Point(i - 1);
  const TrailPoint* q = s.Point(i + 1);
  if (p == nullptr || s.count < 2) return;
  const float scale = s.item.tangentScale;
  // Interior tangents blend the two edge chords by ChordWeight and scale by tangentScale; end
  // points get a unit direction times a tenth of it, so tangentScale 2 gives end tangents of
  // length 0.2.
  if (o != nullptr && q != nullptr) {
    const Vec4* edges[2][3] = {{&o->edgeA, &p->edgeA, &q->edgeA}, {&o->edgeB, &p->edgeB, &q->edgeB}};
    Vec4* out[2] = {&p->tangentA, &p->tangentB};
    for (int e = 0; e < 2; ++e) {
      const Vec4 d1 = Sub(*edges[e][1], *edges[e][0]);
      const Vec4 d2 = Sub(*edges[e][2], *edges[e][1]);
      *out[e] = Mul(Add(d1, Mul(Sub(d2, d1), ChordWeight(Length3(d1), Length3(d2)))), scale);
    }
  } else if (q != nullptr) {
    p->tangentA = p->tangentB = Mul(Normalised(Sub(q->edgeA, p->edgeA)), scale * 0.1f);
  } else if (o != nullptr) {
    p->tangentA = p->tangentB = Mul(Normalised(Sub(p->edgeA, o->edgeA)), scale * 0.1f);
  }
}

void AnimateUv(TrailSegment& s, float step) {
  // Stops at the first missing layer. Mode 1 scrolls the offset by speed times step, 0.02 per
  // frame for speed 0.02 and step 1; mode 2 reads the key table in place from the layer's data, at
  // the time since the delay.
  for (int32_t j = 0; j < s.item.layerCount && j < 2; ++j) {
    const TrailTextureLayer* layer = s.layers[j];
    if (layer == nullptr) return;
    if (layer->uvMode == 1) {
      s.uv[j][0] += layer->data[0] * step;
      s.uv[j][1] += layer->data[1] * step;
    } else if (layer->uvMode == 2) {
      const auto* table = reinterpret_cast<const TrailUvKeyTable*>(layer->data);
      if (table->keyCount <= 0) continue;
      if (const TrailUvKey* key = TrailFindKey(table, s.time - s.item.delay)) {
        for (int c = 0; c < 4; ++c) s.uv[j][c] = key->rect[c];
      }
    }
  }
}

Vec4 ColorLerp(const float birth[4], const float end[4], float t) {
  ColorF out;
  ColorLerpClamped(ColorF{birth[0], birth[1], birth[2], birth[3]}, ColorF{end[0], end[1], end[2], end[3]}, t, out);
  return Vec4{out.r, out.g, out.b, out.a};
}

}  // namespace

const TrailUvKey* TrailFindKey(const TrailUvKeyTable* table, float t) {
  if (table == nullptr) return nullptr;
  // Times at or past the period wrap: keys at 0, 10 and 20 with period 30 and t 45 give t 15 and
  // key 10. The last key in table order whose time is not after t wins, key 0 when t precedes all.
  if (table->period > 0.001f && t >= table->period) t = std::fmod(t, table->period);
  if (table->keyOffset == 0 || table->keyCount <= 0) return nullptr;
  const auto* keys = reinterpret_cast<const TrailUvKey*>(reinterpret_cast<const uint8_t*>(table) + table->keyOffset);
  const TrailUvKey* found = &keys[0];
  for (int32_t k = 0; k < table->keyCount; ++k) {
    if (keys[k].time <= t) found = &keys[k];
  }
  return found;
}

void TrailRecordPoint(TrailSegment& s, TrailInstance& instance, Camera* camera) {
  BattleEntity* owner = instance.owner;
  // head -1 means no slot has been opened yet.
  if (owner == nullptr || s.head < 0) return;
  TrailPoint& p = s.ring[s.head];
  const Vec4 node = *owner->GetPointPosition(s.item.node1);
  p.position = Sub(node, instance.origin);
  Mat44 m;
  // The offset is turned by the point matrix times the world matrix, rows 0-2 only, and side is
  // row 0 of rotation times that matrix, so its length follows the matrix's scale.
  Mat44Multiply(m, *owner->GetPointMatrix(s.item.node1), *owner->GetWorldMatrix());
  const float* o = s.item.offset;
  p.position.x += o[0] * m.m[0][0] + o[1] * m.m[1][0] + o[2] * m.m[2][0];
  p.position.y += o[0] * m.m[0][1] + o[1] * m.m[1][1] + o[2] * m.m[2][1];
  p.position.z += o[0] * m.m[0][2] + o[1] * m.m[1][2] + o[2] * m.m[2][2];
  Mat44 m2;
  Mat44Multiply(m2, s.rotation, m);
  p.side = Vec4{m2.m[0][0], m2.m[0][1], m2.m[0][2], m2.m[0][3]};
  if ((s.item.flags & kTrailFaceCamera) && camera != nullptr) FaceCamera(s, 0, *camera);
  Vec4 pull{0, 0, 0, 0};
  // cameraPull moves both edges along the unit direction to the eye; a null camera, as at
  // creation, gives neither pull nor facing.
  if (camera != nullptr) pull = Mul(Normalised(Sub(RelativeEye(instance, *camera), p.position)), s.item.cameraPull);
  p.edgeA = Add(Sub(p.position, Mul(p.side, s.item.width)), pull);
  p.edgeB = Add(Add(p.position, Mul(p.side, s.item.width)), pull);
  p.edgeA.w = p.edgeB.w = 1.0f;
  // Drift points from node2 to the recorded point.
  p.drift = Normalised(Sub(p.position, *owner->GetPointPosition(s.item.node2)));
  p.colorA = Vec4{s.item.colorA[0], s.item.colorA[1], s.item.colorA[2], s.item.colorA[3]};
  p.colorB = Vec4{s.item.colorB[0], s.item.colorB[1], s.item.colorB[2], s.item.colorB[3]};
  p.age = 0.0f;
}

// The first interval boundary after `time`, or the first one at or past the end of the emission,
// whichever comes first; the delay itself while the emission has not begun. Counted in whole
// intervals rather than stepped: a long emission with a short interval would step for ever once
// the interval is lost in the float's precision.
static float NextBoundary(const TrailItem& item, float time) {
  const float end = item.delay + item.duration;
  if (!(end > item.delay) || item.delay > time) return item.delay;
  const double interval = item.interval;
  const double toTime = std::floor((static_cast<double>(time) - item.delay) / interval) + 1.0;
  const double toEnd = std::max(1.0, std::ceil(static_cast<double>(item.duration) / interval));
  return static_cast<float>(item.delay + std::min(toTime, toEnd) * interval);
}

void TrailUpdateSegment(TrailSegment& s, TrailInstance& instance, float step, float k, Camera* camera) {
  const TrailItem& item = s.item;
  // The boundary comes from the clock before this step. Below an interval of 0.001 it is 0, so
  // every recorded frame opens a new point; otherwise the head slot is rewritten each frame until
  // the clock reaches the boundary.
  const float boundary = item.interval >= 0.001f ? NextBoundary(item, s.time) : 0.0f;
  s.time += step;
  if (item.delay > s.time) return;
  int32_t recorded = 0;
  // Recording runs one step past delay + duration; recorded 1 keeps the just-written newest point
  // out of the ageing loop.
  if (instance.emitting && item.delay + item.duration + step > s.time) {
    if (s.advance == 1) s.AdvanceHead();
    TrailRecordPoint(s, instance, camera);
    if (s.time >= boundary) s.advance = 1;
    recorded = 1;
  }
  const Vec4 relEye = RelativeEye(instance, *camera);
  Vec4 pull{0, 0, 0, 0};
  if (s.count > 0) pull = Mul(Normalised(Sub(relEye, s.Point(0)->position)), item.cameraPull);
  const int32_t n = s.count;
  // unit uses the count before expiries; position runs from 1/n at the newest to 1 at the oldest.
  // Tent folds it to peak mid-ribbon: n 4, i 2 gives 0.75, doubled 1.5, folded 0.5.
  const float unit = n >= 2 ? 1.0f / static_cast<float>(n) : 0.0f;
  for (int32_t i = s.count - 1; i >= recorded; --i) {
    TrailPoint& p = *s.Point(i);
    // Walking from the oldest, each --count drops the ring's oldest entry.
    if (AgePoint(s, p, k) == 0) {
      --s.count;
      continue;
    }
    if (item.flags & kTrailFaceCamera) FaceCamera(s, i, *camera);
    const float a = item.life > 0.0f ? p.age / item.life : 0.0f;
    float position = static_cast<float>(i + 1) * unit;
    if (item.flags & kTrailTent) {
      position *= 2.0f;
      if (position > 1.0f) position = 2.0f - position;
    }
    const float tw = (item.flags & kTrailWidthByPosition) ? position : a;
    const float td = (item.flags & kTrailDriftByPosition) ? position : a;
    // tw and td choose position or age fraction a as the blend from start to end values; h is the
    // half width laid along side.
    const float h = (1.0f - tw) * item.width + tw * item.widthEnd;
    const float ds = (1.0f - td) * item.drift + td * item.driftEnd;
    p.position = Add(p.position, Mul(p.drift, ds * step));
    p.edgeA = Add(Sub(p.position, Mul(p.side, h)), pull);
    p.edgeB = Add(Add(p.position, Mul(p.side, h)), pull);
    if (item.flags & kTrailWave) {
      // The wave shifts both edges by the same amount along side, so the ribbon sways without
      // changing width.
      const float v = ((1.0f - a) * item.wave + a * item.waveEnd) * SinF(item.waveFrequency * p.age);
      p.edgeA = Add(p.edgeA, Mul(p.side, v));
      p.edgeB = Add(p.edgeB, Mul(p.side, v));
    }
    p.edgeA.w = p.edgeB.w = 1.0f;
    p.colorA = ColorLerp(item.colorA, item.colorAEnd, a);
    p.colorB = ColorLerp(item.colorB, item.colorBEnd, a);
  }
  if (s.count < 2) return;
  const int32_t last = s.count - 1;
  // Normals only when format bit 0x02 is set; tangents are always computed.
  if (item.format & 0x02) {
    for (int32_t i = 0; i <= last; ++i) ComputeNormals(s, i, relEye);
  }
  for (int32_t i = 0; i <= last; ++i) ComputeTangents(s, i);
  AnimateUv(s, step);
  // A declaration without a builder leaves the vertex buffer as it was.
  if (TrailVertexBuilder build = TrailGenerator::BuilderOf(s.declaration)) build(s, step);
}
