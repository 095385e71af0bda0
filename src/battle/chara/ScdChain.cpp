/*
 * Builds one chain's arrays from its record in a fixed order (particles, then constraints and
 * strands that point into the particles, then colliders) and runs one simulation pass per Step.
 * Strands tie pinned skeleton nodes to runs of particles: each step reads their roots, gathers
 * forces, moves the particles, applies limits and collisions, and writes the result back to the
 * bones. Free releases all five arrays and zeroes the counts, so Build may run again on the same
 * chain.
 */
#include "battle/chara/ScdChain.h"

#include <new>

#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdFormat.h"
#include "battle/chara/ScdMath.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

namespace {

template <typename T>
T* NewArray(uint32_t count) {
  // A zero count allocates nothing; callers set their count only after a non-null result, so a
  // failed or empty array leaves the count at 0.
  return count > 0 ? new (std::nothrow) T[count] : nullptr;
}

// The first pinned record naming the node-name index, or null.
const ScdPinnedRecord* PinFor(const ScdBlock& block, const ScdChainRecord* record, uint32_t nameIndex) {
  // Linear scan; with duplicate names the first pin wins.
  for (uint32_t i = 0; i < record->pinnedCount; ++i) {
    const ScdPinnedRecord* pin = block.Pinned(record, i);
    if (pin->nodeName == nameIndex) return pin;
  }
  return nullptr;
}

}  // namespace

void ScdChain::Build(const ScdBlock& block, const ScdChainRecord* record, const ScdChains* owner,
                     ModelInstance* model) {
  // So a rebuild releases the arrays of the earlier build.
  Free();
  record_ = record;
  owner_ = owner;
  model_ = model;
  // Particles come first: constraints and strands receive particles_ and particleCount_, null and
  // 0 if that allocation failed.
  BuildParticles(block);
  BuildConstraints(block);
  BuildStrands(block);
  BuildColliders(block);
}

void ScdChain::BuildParticles(const ScdBlock& block) {
  particles_ = NewArray<ScdParticle>(record_->particleCount);
  if (particles_ == nullptr) return;
  particleCount_ = static_cast<int32_t>(record_->particleCount);
  for (int32_t i = 0; i < particleCount_; ++i) {
    const ScdParticleRecord* particle = block.Particle(record_, static_cast<uint32_t>(i));
    particles_[i].Build(particle, record_, model_, block.NodeName(particle->nodeName),
                        PinFor(block, record_, particle->nodeName));
  }
}

void ScdChain::BuildConstraints(const ScdBlock& block) {
  constraints_ = NewArray<ScdConstraint>(record_->constraintCount);
  if (constraints_ == nullptr) return;
  constraintCount_ = static_cast<int32_t>(record_->constraintCount);
  for (int32_t i = 0; i < constraintCount_; ++i) {
    constraints_[i].Bind(block.Constraint(record_, static_cast<uint32_t>(i)), block, model_, particles_,
                         particleCount_);
  }
}

int32_t ScdChain::PinnedNode(const ScdBlock& block, int32_t i) const {
  if (model_ == nullptr || !model_->Model().skeleton.IsBound()) return -1;
  const char* name = block.NodeName(block.Pinned(record_, static_cast<uint32_t>(i))->nodeName);
  return name != nullptr ? SkeletonFindNode(model_->Model().skeleton, name) : -1;
}

void ScdChain::BuildStrands(const ScdBlock& block) {
  const uint32_t count = record_->pinnedCount;
  strands_ = NewArray<ScdStrand>(count);
  if (strands_ == nullptr) return;
  strandCount_ = static_cast<int32_t>(count);
  // The strands' particle runs share one array, measured first.
  uint32_t total = 0;
  for (int32_t i = 0; i < strandCount_; ++i) {
    total += static_cast<uint32_t>(ScdStrand::Measure(PinnedNode(block, i), model_, particles_, particleCount_));
  }
  strandStorage_ = NewArray<ScdParticle*>(total);
  // A null storage is fine when total is 0; otherwise the strands are dropped and the chain runs
  // without them.
  if (strandStorage_ == nullptr && total > 0) {
    delete[] strands_;
    strands_ = nullptr;
    strandCount_ = 0;
    return;
  }
  uint32_t used = 0;
  for (int32_t i = 0; i < strandCount_; ++i) {
    strands_[i].Build(PinnedNode(block, i), model_, particles_, particleCount_, strandStorage_ + used);
    used += static_cast<uint32_t>(strands_[i].count);
  }
}

void ScdChain::BuildColliders(const ScdBlock& block) {
  colliders_ = NewArray<ScdCollider>(record_->colliderCount);
  if (colliders_ == nullptr) return;
  colliderCount_ = static_cast<int32_t>(record_->colliderCount);
  for (int32_t i = 0; i < colliderCount_; ++i) {
    colliders_[i].Bind(block.Collider(record_, static_cast<uint32_t>(i)), block, model_);
  }
}

void ScdChain::Free() {
  delete[] particles_;
  delete[] constraints_;
  delete[] strands_;
  delete[] strandStorage_;
  delete[] colliders_;
  particles_ = nullptr;
  constraints_ = nullptr;
  strands_ = nullptr;
  strandStorage_ = nullptr;
  colliders_ = nullptr;
  particleCount_ = constraintCount_ = strandCount_ = colliderCount_ = 0;
}

void ScdChain::Reset() {
  for (int32_t i = 0; i < particleCount_; ++i) particles_[i].Reset();
  for (int32_t i = 0; i < strandCount_; ++i) strands_[i].Reset();
}

void ScdChain::GatherForces() {
  const Vec4& external = owner_->GetExternalForce();
  const ScdForceCallback callback = owner_->GetForceCallback();
  for (int32_t i = 0; i < particleCount_; ++i) {
    ScdParticle* p = &particles_[i];
    // Each step starts from the owner's external force with w cleared; then the callback may
    // change it for particles with a node.
    p->force = Vec4{external.x, external.y, external.z, 0.0f};
    if (callback != nullptr && p->HasNode()) callback(p);
  }
}

void ScdChain::Step(float dt) {
  // Roots are read before forces so ApplyRootMotion sees this frame's roots.
  for (int32_t i = 0; i < strandCount_; ++i) strands_[i].UpdateRoot();
  GatherForces();
  for (int32_t i = 0; i < strandCount_; ++i) strands_[i].ApplyRootMotion();
  for (int32_t i = 0; i < constraintCount_; ++i) constraints_[i].ApplyForce();
  const bool clamp = owner_->GetFloorClamp() != 0;
  for (int32_t i = 0; i < particleCount_; ++i) {
    ScdParticle* p = &particles_[i];
    p->ApplyForces();
    p->Integrate(dt);
    // Example: floorHeight 0 and y -0.2 give y 0; only for particles with a node, and only while
    // the owner's clamp flag is nonzero.
    if (clamp && p->HasNode() && p->position.y < record_->floorHeight) p->position.y = record_->floorHeight;
  }
  // Limits and collisions run after integration and before write-back, so the bones get positions
  // after both.
  for (int32_t i = 0; i < constraintCount_; ++i) constraints_[i].ApplyLimit();
  for (int32_t i = 0; i < colliderCount_; ++i) colliders_[i].Collide(particles_, particleCount_);
  for (int32_t i = 0; i < strandCount_; ++i) strands_[i].WriteBack();
}

void ScdChain::ApplyToBones(int32_t updateRoots) {
  // Writes the current particles to the bones without stepping; a nonzero updateRoots refreshes
  // the roots first.
  for (int32_t i = 0; i < strandCount_; ++i) {
    if (updateRoots) strands_[i].UpdateRoot();
    strands_[i].WriteBack();
  }
}

void ScdChain::FollowBones() {
  for (int32_t i = 0; i < strandCount_; ++i) strands_[i].FollowRoot();
}
