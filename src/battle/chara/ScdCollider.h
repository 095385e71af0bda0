#pragma once
// A sphere or capsule riding on the body that the chain's particles are kept out of.
#include <cstdint>

#include "core/Vec4.h"

class ModelInstance;
class ScdBlock;
struct ScdColliderRecord;
struct ScdParticle;

struct ScdContact {
  Vec4 normal;
  float depth;
};

struct ScdCollider {
  const ScdColliderRecord* record = nullptr;
  ModelInstance* model = nullptr;
  int32_t nodeA = -1;
  int32_t nodeB = -1;
  int32_t bound = 0;  // every node it needs was found

  void Bind(const ScdColliderRecord* colliderRecord, const ScdBlock& block, ModelInstance* instance);
  // Pushes every particle that is not pinned out of the collider.
  void Collide(ScdParticle* particles, int32_t count) const;
  void CollideSphere(ScdParticle* particles, int32_t count) const;
  void CollideCapsule(ScdParticle* particles, int32_t count) const;
};

// Contact of a particle of radius r with a sphere or a capsule; false without contact.
bool ScdTestSphere(const Vec4& position, float radius, const Vec4& centre, float sphereRadius, ScdContact* out);
bool ScdTestCapsule(const Vec4& position, float radius, const Vec4& endA, const Vec4& endB, float capsuleRadius,
                    ScdContact* out);
// Moves the particle out along the normal and removes the normal part of its velocity.
void ScdResolveContact(ScdParticle* particle, const ScdContact& contact);
