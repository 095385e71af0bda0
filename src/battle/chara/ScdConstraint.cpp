/*
 * Binds each constraint record to two particles of the chain through node names and records the
 * ends' world matrices at bind time. For the distance type, Bind also derives the rest, maximum
 * and minimum lengths. Each step, ApplyForce adds spring forces, then ApplyLimit corrects B's
 * position, and for the distance and cone limits its velocity too; A is never moved by a limit.
 * Angle constraints measure B against a rest direction taken from A's rest frame, when A is pinned
 * or coincides with B, or from the line running from A's parent particle to A.
 */
#include "battle/chara/ScdConstraint.h"

#include <cmath>
#include <cstring>

#include "battle/chara/ScdFormat.h"
#include "battle/chara/ScdMath.h"
#include "battle/chara/ScdParticle.h"
#include "core/Quat.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

// 4 / pi: an angle spring's strength grows with the deviation from a quarter turn on.
constexpr float kAngleScale = 1.2732395f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float AngleBetween(const Vec4& a, const Vec4& b) {
  // The dot product is clamped to -1..1 so that rounding cannot push acos outside its domain.
  return static_cast<float>(std::acos(static_cast<double>(Clamp(scd::Dot(a, b), -1.0f, 1.0f))));
}

// The chain particle on a node: the last match in particle order.
ScdParticle* ParticleOnNode(ScdParticle* particles, int32_t count, int32_t node) {
  // Every particle is scanned, so a later duplicate on the same node wins.
  ScdParticle* found = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (particles[i].node == node) found = &particles[i];
  }
  return found;
}

bool SameFourComponents(const Vec4& a, const Vec4& b) {
  // Exact equality on all four components, w included.
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Quat AxisAngle(const Vec4& axis, float angle) {
  // Unit quaternion for a rotation by angle about a unit axis, using half-angle sine and cosine.
  const float s = SinF(angle * 0.5f);
  return Quat{axis.x * s, axis.y * s, axis.z * s, CosF(angle * 0.5f)};
}

// The upper 3 x 3 block transposed, the rest kept.
void Transpose3x3(Mat44& out, const Mat44& m) {
  // For a pure rotation block, the transpose is its inverse; the translation row is copied
  // unchanged.
  out = m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r][c] = m.m[c][r];
  }
}

}  // namespace

void ScdConstraint::Bind(const ScdConstraintRecord* constraintRecord, const ScdBlock& block, ModelInstance* instance,
                         ScdParticle* particles, int32_t particleCount) {
  record = constraintRecord;
  model = instance;
  // Marked invalid up front so that every early return below leaves the constraint skipped.
  invalid = 1;
  a = b = nullptr;
  Mat44Identity(bindA);
  Mat44Identity(bindB);
  const uint32_t names[2] = {constraintRecord->nodeA, constraintRecord->nodeB};
  ScdParticle* ends[2] = {nullptr, nullptr};
  Mat44* binds[2] = {&bindA, &bindB};
  for (int32_t e = 0; e < 2; ++e) {
    const char* name = block.NodeName(names[e]);
    if (name == nullptr || std::strlen(name) > kScdMaxNameLength) return;
    if (instance == nullptr || !instance->Model().skeleton.IsBound()) return;
    const int32_t node = SkeletonFindNode(instance->Model().skeleton, name);
    if (node < 0) return;
    ends[e] = ParticleOnNode(particles, particleCount, node);
    // An end without a particle has nothing to move: the constraint is skipped.
    if (ends[e] == nullptr) return;
    instance->GetNodeWorldMatrix(node, *binds[e]);
  }
  a = ends[0];
  b = ends[1];
  if (constraintRecord->type == kScdDistance) {
    // For example, ends 0.1 apart with a scale of 1.0, value20 of 1.5 and value24 of 0.5 give rest
    // 0.1, maximum 0.15 and minimum 0.05.
    rest = Vec3Distance(scd::Translation(bindA), scd::Translation(bindB)) * constraintRecord->RestScale();
    maximum = rest * constraintRecord->value20;
    minimum = rest * constraintRecord->value24;
  } else if (constraintRecord->type != kScdAngle) {
    return;
  }
  invalid = 0;
}

void ScdConstraint::ApplyForce() {
  if (invalid) return;
  if (record->type == kScdDistance) SpringForce();
  else AngularSpringForce();
}

void ScdConstraint::ApplyLimit() {
  if (invalid) return;
  if (record->type == kScdDistance) LimitLength();
  else LimitAngle();
}

void ScdConstraint::SpringForce() {
  const Vec4 d = scd::Sub(b->position, a->position);
  const Vec4 n = scd::Normalized(d);
  float l = scd::Length(d);
  // The length is clamped to minimum..maximum before the spring, so the force is at most (maximum
  // - rest) x k. For example, length 0.12, rest 0.1 and k 50 give f = 1, which pulls B toward A
  // and A toward B.
  if (l > maximum) l = maximum;
  if (l < minimum) l = minimum;
  const float f = (l - rest) * record->k;
  if (!b->pinned) b->force = scd::Sub(b->force, scd::Scale(n, f));
  if (!a->pinned) a->force = scd::Add(a->force, scd::Scale(n, f));
}

void ScdConstraint::LimitLength() {
  const Vec4 d = scd::Sub(b->position, a->position);
  const float length = scd::Length(d);
  float l;
  // Inside the limits nothing changes. Otherwise only B is placed at the nearest limit along the
  // current direction.
  if (length < minimum) l = minimum;
  else if (length > maximum) l = maximum;
  else return;
  const Vec4 n = scd::Normalized(d);
  b->position = scd::Add(a->position, scd::Scale(n, l));
  // The velocity loses its whole part along the constraint.
  b->velocity = scd::Sub(b->velocity, scd::Scale(n, scd::Dot(b->velocity, n)));
}

void ScdConstraint::RestFrame(Mat44& out) const {
  const int32_t parent = a->node >= 0 ? model->Model().skeleton.Node(a->node).parent : -1;
  Mat44 parentWorld;
  model->GetNodeWorldMatrix(parent, parentWorld);
  Mat44Multiply(out, a->offset, parentWorld);
}

bool ScdConstraint::RestDirection(Vec4& out) const {
  // When A is pinned or sits exactly on B, the direction from A to B gives nothing usable, so the
  // x row of A's rest frame is used instead.
  if (a->pinned || SameFourComponents(a->position, b->position)) {
    Mat44 frame;
    RestFrame(frame);
    out = scd::Row(frame, 0);
    return true;
  }
  // Otherwise the direction continues the line from A's parent particle through A.
  if (a->parent == nullptr) return false;
  out = scd::Normalized(scd::Sub(a->position, a->parent->position));
  return true;
}

void ScdConstraint::AngularSpringForce() {
  // With both coefficients zero, no force is applied and the rest direction is not computed.
  if (record->k == 0.0f && record->k2 == 0.0f) return;
  Vec4 r;
  if (!RestDirection(r)) return;
  const Vec4 d = scd::Sub(b->position, a->position);
  const Vec4 c = scd::Normalized(d);
  const float length = scd::Length(d);
  float theta = AngleBetween(r, c);
  if (record->LimitMode() == kScdLimitCone && theta > record->value20) theta = record->value20;
  // t stays at 1 up to a quarter turn and grows to 2 at a half turn. For example, theta = 3pi/8
  // gives t = 1.5, so g = (k2 x 2.25 + k x 1.5) x length.
  const float t = Clamp(theta * kAngleScale, 1.0f, 2.0f);
  float g = (record->k2 * t * t + record->k * t) * length;
  if (g < 0.0f) g = 0.0f;
  // For a unit c, (c x r) x c equals r - c(c . r): the part of the rest direction across the
  // strand, of length sin theta. It pulls B back toward the rest direction.
  if (!b->pinned) b->force = scd::Add(b->force, scd::Scale(scd::Cross(scd::Cross(c, r), c), g));
}

void ScdConstraint::LimitAngle() {
  const Vec4 d = scd::Sub(b->position, a->position);
  const Vec4 c = scd::Normalized(d);
  const float length = scd::Length(d);
  if (record->LimitMode() == kScdLimitCone) {
    Vec4 r;
    if (!RestDirection(r)) return;
    const float theta = AngleBetween(r, c);
    const float limit = record->value20;
    if (!(theta > limit)) return;
    // Steps from r toward c by limit/theta of the way and renormalises, approximating the
    // direction on the cone's edge. The velocity keeps only its part along u, and the length of A
    // to B is kept.
    const Vec4 u = scd::Normalized(scd::Add(r, scd::Scale(scd::Sub(c, r), limit / theta)));
    b->velocity = scd::Scale(u, scd::Dot(b->velocity, u));
    b->position = scd::Add(a->position, scd::Scale(u, length));
    return;
  }
  // Any mode other than the two applies no angle limit.
  if (record->LimitMode() != kScdLimitTwoAxes) return;
  // The direction in the rest frame, limited about the frame's y axis, then its z axis.
  Mat44 frame;
  RestFrame(frame);
  Mat44 inverseRotation;
  Transpose3x3(inverseRotation, frame);
  Vec4 local;
  // Uses w = 0 so that only the rotation, and not the frame's translation, acts on the direction.
  Vec4Transform(local, Vec4{c.x, c.y, c.z, 0.0f}, inverseRotation);
  const Vec4 axes[2] = {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
  const float limits[2] = {record->value20, record->value24};
  Quat turns[2];
  for (int32_t k = 0; k < 2; ++k) {
    const Vec4& axis = axes[k];
    // The local direction with its component along the axis removed, that is, projected onto the
    // plane across that axis.
    const Vec4 m = scd::Normalized(scd::Sub(local, scd::Scale(axis, scd::Dot(local, axis))));
    Quat q;
    QuatRotationArc(q, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, m);
    const Quat plus = AxisAngle(axis, limits[k]);
    // 1 - w grows with the rotation angle, so this tests whether the arc exceeds the limit. If it
    // does, the arc is replaced by plus or minus the limit, following the sign of q's axis along
    // the rotation axis.
    if (1.0f - q.w > 1.0f - plus.w) {
      q = q.x * axis.x + q.y * axis.y + q.z * axis.z >= 0.0f ? plus : AxisAngle(axis, -limits[k]);
    }
    turns[k] = q;
  }
  Quat both;
  // The two clamped turns are combined and applied in the rest frame. Row 0 of the result becomes
  // B's new direction, and B's velocity is left unchanged in this mode.
  QuatMultiply(both, turns[0], turns[1]);
  Mat44 turn;
  Mat44FromQuat(turn, both);
  Mat44 world;
  Mat44Multiply(world, turn, frame);
  const Vec4 u = scd::Normalized(scd::Row(world, 0));
  b->position = scd::Add(a->position, scd::Scale(u, length));
}
