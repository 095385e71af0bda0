/*
 * Binds each collider record to skeleton nodes by name, then on each collision pass places the
 * sphere centre or the capsule ends in the world from the current node matrices. It pushes every
 * particle that is not pinned and has a node out of the shape. The test functions produce a
 * contact normal and depth, and ScdResolveContact moves the particle out and removes the velocity
 * along the normal. Collide does nothing until Bind has found every node the shape needs.
 */
#include "battle/chara/ScdCollider.h"

#include <cstring>

#include "battle/chara/ScdFormat.h"
#include "battle/chara/ScdMath.h"
#include "battle/chara/ScdParticle.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

// Added to the depth so that a resolved particle sits just beyond the reach, and the strict reach
// > distance test no longer reports a contact.
constexpr float kContactMargin = 1e-5f;

int32_t FindColliderNode(const ScdBlock& block, ModelInstance* instance, uint32_t nameIndex) {
  const char* name = block.ColliderName(nameIndex);
  if (name == nullptr) return -1;
  return SkeletonFindNode(instance->Model().skeleton, name);
}

// The record's three floats at `packed` (a packed record may leave them unaligned) as a point
// in the node's frame, carried into the world.
Vec4 PointOnNode(const ModelInstance* model, int32_t node, const void* packed) {
  float offset[3];
  // The record is packed, so the floats are copied out rather than read in place.
  std::memcpy(offset, packed, sizeof offset);
  Mat44 world;
  model->GetNodeWorldMatrix(node, world);
  return scd::TransformPoint(Vec4{offset[0], offset[1], offset[2], 1.0f}, world);
}

// Contact with the point `centre` when the particle lies within `reach` of it.
bool TestPoint(const Vec4& position, const Vec4& centre, float reach, ScdContact* out) {
  const Vec4 away = scd::Sub(position, centre);
  const float distance = scd::Length(away);
  // Written as a negation so that a NaN distance also counts as no contact. For example, reach 0.3
  // and distance 0.2 give a depth of 0.1 along the outward direction.
  if (!(reach > distance)) return false;
  out->normal = scd::Normalized(away);
  out->depth = reach - distance;
  return true;
}

}  // namespace

void ScdCollider::Bind(const ScdColliderRecord* colliderRecord, const ScdBlock& block, ModelInstance* instance) {
  record = colliderRecord;
  model = instance;
  nodeA = nodeB = -1;
  bound = 0;
  // Without a model or a bound skeleton, bound stays 0 and Collide returns at once.
  if (instance == nullptr || !instance->Model().skeleton.IsBound()) return;
  if (colliderRecord->type == kScdSphere) {
    nodeA = FindColliderNode(block, instance, colliderRecord->SphereName());
    bound = nodeA >= 0;
  } else if (colliderRecord->type == kScdCapsule) {
    const int32_t nameA = colliderRecord->CapsuleName(0);
    const int32_t nameB = colliderRecord->CapsuleName(1);
    nodeA = nameA >= 0 ? FindColliderNode(block, instance, static_cast<uint32_t>(nameA)) : -1;
    if (nodeA < 0) return;
    // A name index of -1 selects the parent of end A's node. Any other negative index leaves nodeB
    // at -1, so the capsule stays unbound.
    if (nameB == -1) nodeB = instance->Model().skeleton.Node(nodeA).parent;
    else if (nameB >= 0) nodeB = FindColliderNode(block, instance, static_cast<uint32_t>(nameB));
    bound = nodeB >= 0;
  }
}

void ScdCollider::Collide(ScdParticle* particles, int32_t count) const {
  if (!bound) return;
  // Any type other than sphere goes to the capsule path, but bound can only be set in the sphere
  // and capsule branches of Bind.
  if (record->type == kScdSphere) CollideSphere(particles, count);
  else CollideCapsule(particles, count);
}

void ScdCollider::CollideSphere(ScdParticle* particles, int32_t count) const {
  // A sphere uses the record's centre field, which for a capsule holds end A.
  const Vec4 centre = PointOnNode(model, nodeA, &record->centre);
  for (int32_t i = 0; i < count; ++i) {
    ScdParticle* p = &particles[i];
    if (p->pinned || !p->HasNode()) continue;
    ScdContact contact;
    // The reach is the particle's radius plus the sphere's radius.
    if (ScdTestSphere(p->position, p->record->radius, centre, record->radius, &contact)) {
      ScdResolveContact(p, contact);
    }
  }
}

void ScdCollider::CollideCapsule(ScdParticle* particles, int32_t count) const {
  const Vec4 endA = PointOnNode(model, nodeA, &record->centre);
  const Vec4 endB = PointOnNode(model, nodeB, &record->endB);
  for (int32_t i = 0; i < count; ++i) {
    ScdParticle* p = &particles[i];
    if (p->pinned || !p->HasNode()) continue;
    ScdContact contact;
    if (ScdTestCapsule(p->position, p->record->radius, endA, endB, record->radius, &contact)) {
      ScdResolveContact(p, contact);
    }
  }
}

bool ScdTestSphere(const Vec4& position, float radius, const Vec4& centre, float sphereRadius, ScdContact* out) {
  return TestPoint(position, centre, radius + sphereRadius, out);
}

bool ScdTestCapsule(const Vec4& position, float radius, const Vec4& endA, const Vec4& endB, float capsuleRadius,
                    ScdContact* out) {
  const float reach = radius + capsuleRadius;
  const Vec4 w = scd::Sub(position, endA);
  const Vec4 axis = scd::Sub(endB, endA);
  // t is the projection of the particle onto the axis from A toward B, and side is its
  // perpendicular part. For example, A at (0,0,0), B at (0,2,0), a particle at (0.25,1,0) and a
  // reach of 0.5 give t = 1, a side distance of 0.25, a depth of 0.25 and a normal of +x.
  const Vec4 e = scd::Normalized(axis);
  const float length = scd::Length(axis);
  const float t = scd::Dot(w, e);
  const Vec4 side = scd::Sub(w, scd::Scale(e, t));
  const float sideDistance = scd::Length(side);
  // The side contact applies only when the projection lies strictly between the ends. Otherwise
  // the rounded end caps are tested as points.
  if (reach > sideDistance && t > 0.0f && length > t) {
    out->normal = scd::Normalized(side);
    out->depth = reach - sideDistance;
    return true;
  }
  // End A is tested before end B. TestPoint writes out only on contact, so a miss leaves it
  // unchanged.
  if (TestPoint(position, endA, reach, out)) return true;
  return TestPoint(position, endB, reach, out);
}

void ScdResolveContact(ScdParticle* particle, const ScdContact& contact) {
  particle->position = scd::Add(particle->position, scd::Scale(contact.normal, contact.depth + kContactMargin));
  // The whole normal component is removed whatever its sign. For example, velocity (1,-2,0) with
  // normal (0,1,0) becomes (1,0,0).
  particle->velocity = scd::Sub(particle->velocity, scd::Scale(contact.normal, scd::Dot(particle->velocity, contact.normal)));
}
