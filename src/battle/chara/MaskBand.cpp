/*
 * Simulates the two mask bands as point chains hung from the head. Build finds the named nodes,
 * keeps their world matrices as the reference pose, and derives link rest lengths from it; it must
 * run first. Step pins both roots to that pose carried by the head, integrates the nodes, limits
 * stretch before and after, and writes matrices back to the model. Without a model, FollowHead and
 * Step do nothing.
 */
#include "battle/chara/MaskBand.h"

#include <cstdio>
#include <cstring>

#include "core/Quat.h"
#include "graphics/model/ModelInstance.h"

namespace {

constexpr float kGravity = 9.8f;
constexpr float kDrag = 10.0f;

Vec4 Translation(const Mat44& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }
Vec4 Row(const Mat44& m, int32_t r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

bool IsBandEnd(int32_t i) { return i == kMaskBandLeftEnd || i == kMaskBandRightEnd; }

}  // namespace

void MaskBand::Build(ModelInstance* model) {
  model_ = model;
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) {
    MaskBandNode& n = nodes_[i];
    const bool left = i <= kMaskBandLeftEnd;
    // k counts within a band, 0-6 on the left and 0-5 on the right; each root uses its own name
    // prefix.
    const int32_t k = left ? i : i - kMaskBandRightRoot;
    const char side = left ? 'L' : 'R';
    if (k == 0) std::snprintf(n.name, sizeof n.name, "SCDH_00_00_maskband%c", side);
    else std::snprintf(n.name, sizeof n.name, "SCD_00_0%d_maskband%c", k, side);
    n.node = model != nullptr ? model->FindNode(n.name) : -1;
    n.position = n.velocity = n.force = Vec4{};
    if (model != nullptr) model->GetNodeWorldMatrix(n.node, n.reference);
    else Mat44Identity(n.reference);
  }
  int32_t l = 0;
  // Each node is joined to the next except across the left end, giving 6 left and 5 right links.
  for (int32_t i = 0; i < kMaskBandNodeCount - 1; ++i) {
    if (i == kMaskBandLeftEnd) continue;
    MaskBandLink& link = links_[l++];
    link.a = i;
    link.b = i + 1;
    // A link to a node the model lacks limits nothing.
    const bool bound = nodes_[i].node >= 0 && nodes_[i + 1].node >= 0;
    link.rest = bound ? Vec3Distance(Translation(nodes_[i].reference), Translation(nodes_[i + 1].reference)) : -1.0f;
  }
  if (model != nullptr) model->GetNodeWorldMatrix(model->FindNode("HEoption"), referenceHead_);
  else Mat44Identity(referenceHead_);
  referenceHeadPosition_ = Translation(referenceHead_);
}

// The turn that brings the reference head's x axis onto the head's.
void MaskBand::HeadRotation(const Mat44& head, Mat44& out) const {
  Quat q;
  // Only the x rows are compared, so the turn is fixed by that one direction pair.
  QuatRotationArc(q, Row(referenceHead_, 0), Row(head, 0));
  Mat44FromQuat(out, q);
}

void MaskBand::Follow(int32_t i, const Mat44& head, const Mat44& rotation) {
  MaskBandNode& n = nodes_[i];
  Mat44 m;
  // The reference matrix is turned by the head rotation, then shifted by the head's translation.
  // The position is kept even for a missing node so the physics still has it.
  Mat44Multiply(m, n.reference, rotation);
  m.m[3][0] += head.m[3][0];
  m.m[3][1] += head.m[3][1];
  m.m[3][2] += head.m[3][2];
  if (n.node >= 0) model_->SetNodeWorldMatrix(n.node, m);
  n.position = Translation(m);
}

void MaskBand::FollowHead(const Mat44& head) {
  if (model_ == nullptr) return;
  Mat44 rotation;
  HeadRotation(head, rotation);
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) Follow(i, head, rotation);
}

// Only stretching is limited, from the second node of each link; velocities stay.
void MaskBand::LimitLengths() {
  for (const MaskBandLink& link : links_) {
    if (link.rest < 0.0f) continue;
    const Vec4& a = nodes_[link.a].position;
    Vec4& b = nodes_[link.b].position;
    Vec4 d;
    Vec4Sub(d, b, a);
    const float length = Vec3Length(d);
    // Links run root outward, so a corrected b becomes the a of the next link. For example, with
    // rest 2, a at the origin and b at (4,0,0), k is 0.5 and b moves to (2,0,0).
    if (!(length > link.rest)) continue;
    const float k = link.rest / length;
    b = Vec4{a.x + d.x * k, a.y + d.y * k, a.z + d.z * k, 1.0f};
  }
}

void MaskBand::Step(const Mat44& head, float dt) {
  if (model_ == nullptr) return;
  Mat44 rotation;
  HeadRotation(head, rotation);
  Follow(kMaskBandLeftRoot, head, rotation);
  Follow(kMaskBandRightRoot, head, rotation);
  for (MaskBandNode& n : nodes_) n.force = Vec4{};
  LimitLengths();
  // Velocity is updated before position. At rest with dt 1/60, velocity y becomes about -0.163 and
  // y drops about 0.0027; the floor clamp leaves velocity as it is.
  for (MaskBandNode& n : nodes_) {
    n.force.y -= kGravity;
    n.force.x -= n.velocity.x * kDrag;
    n.force.y -= n.velocity.y * kDrag;
    n.force.z -= n.velocity.z * kDrag;
    n.velocity.x += n.force.x * dt;
    n.velocity.y += n.force.y * dt;
    n.velocity.z += n.force.z * dt;
    n.position.x += n.velocity.x * dt;
    n.position.y += n.velocity.y * dt;
    n.position.z += n.velocity.z * dt;
    if (n.position.y < 0.0f) n.position.y = 0.0f;
  }
  LimitLengths();
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) WriteBack(i);
}

// Turns the node's x axis onto the band's direction at the node and places it at its position.
void MaskBand::WriteBack(int32_t i) {
  MaskBandNode& n = nodes_[i];
  if (n.node < 0) return;
  Vec4 s;
  // End nodes point away from their predecessor, the others toward their successor.
  if (IsBandEnd(i)) Vec4Sub(s, n.position, nodes_[i - 1].position);
  else Vec4Sub(s, nodes_[i + 1].position, n.position);
  s.w = 0.0f;
  Vec4Normalize(s, s);
  Mat44 w;
  model_->GetNodeWorldMatrix(n.node, w);
  const Vec4 a = Row(w, 0);
  Vec4 h;
  Vec4Add(h, a, s);
  Vec4Normalize(h, h);
  Vec4 axis;
  Vec3Cross(axis, a, h);
  // With h halfway between unit vectors a and s, (a × h, a · h) is the quaternion that turns a
  // onto s.
  const Quat q = {axis.x, axis.y, axis.z, Vec3Dot(a, h)};
  Mat44 turn;
  Mat44FromQuat(turn, q);
  Mat44 m;
  Mat44Multiply(m, w, turn);
  m.m[3][0] = n.position.x;
  m.m[3][1] = n.position.y;
  m.m[3][2] = n.position.z;
  m.m[3][3] = 1.0f;
  model_->SetNodeWorldMatrix(n.node, m);
}
