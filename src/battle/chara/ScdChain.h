#pragma once
// One chain of a "#BSR" block: its particles, constraints, strands and colliders in record order,
// built once; a step runs one pass over them (no iterations, no sub-steps) and allocates nothing.
#include <cstdint>

#include "battle/chara/ScdCollider.h"
#include "battle/chara/ScdConstraint.h"
#include "battle/chara/ScdParticle.h"
#include "battle/chara/ScdStrand.h"

class ModelInstance;
class ScdBlock;
class ScdChains;
struct ScdChainRecord;

class ScdChain {
 public:
  ScdChain() = default;
  ~ScdChain() { Free(); }
  ScdChain(const ScdChain&) = delete;
  ScdChain& operator=(const ScdChain&) = delete;

  // Builds everything from the record; arrays that cannot be allocated stay empty.
  void Build(const ScdBlock& block, const ScdChainRecord* record, const ScdChains* owner, ModelInstance* model);
  void Free();

  void Reset();
  void Step(float dt);
  void ApplyToBones(int32_t updateRoots);
  void FollowBones();

  int32_t ParticleCount() const { return particleCount_; }
  int32_t ConstraintCount() const { return constraintCount_; }
  int32_t StrandCount() const { return strandCount_; }
  int32_t ColliderCount() const { return colliderCount_; }
  ScdParticle* Particle(int32_t i) { return &particles_[i]; }
  const ScdConstraint& Constraint(int32_t i) const { return constraints_[i]; }
  const ScdStrand& Strand(int32_t i) const { return strands_[i]; }
  const ScdCollider& Collider(int32_t i) const { return colliders_[i]; }
  const ScdChainRecord* Record() const { return record_; }

 private:
  void BuildParticles(const ScdBlock& block);
  void BuildConstraints(const ScdBlock& block);
  void BuildStrands(const ScdBlock& block);
  void BuildColliders(const ScdBlock& block);
  void GatherForces();
  // The node of pinned record i, -1 when the model has none of its name.
  int32_t PinnedNode(const ScdBlock& block, int32_t i) const;

  ScdParticle* particles_ = nullptr;
  ScdConstraint* constraints_ = nullptr;
  ScdStrand* strands_ = nullptr;
  ScdParticle** strandStorage_ = nullptr;  // one run of particle pointers per strand
  ScdCollider* colliders_ = nullptr;
  int32_t particleCount_ = 0;
  int32_t constraintCount_ = 0;
  int32_t strandCount_ = 0;
  int32_t colliderCount_ = 0;
  const ScdChains* owner_ = nullptr;
  const ScdChainRecord* record_ = nullptr;
  ModelInstance* model_ = nullptr;
};
