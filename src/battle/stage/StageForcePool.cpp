/*
 * Hands out force records from one fixed array and links the live ones into a doubly linked list
 * in creation order. It ages every live force once a frame and returns released ones. free_ works
 * as a stack: slots from used_ upward point at free records. Create takes free_[used_] and Unlink
 * puts a record back at free_[used_ - 1], so the record dropped last is reused first. Script
 * handles are raw record addresses, which FromHandle checks against the array before use.
 */
#include "battle/stage/StageForcePool.h"

#include "battle/BattleSystem.h"

StageForcePool::StageForcePool() {
  for (int32_t i = 0; i < kCapacity; ++i) {
    forces_[i].Reset();
    forces_[i].inUse = 0;
    free_[i] = &forces_[i];
  }
}

StageForce* StageForcePool::Create() {
  if (used_ >= kCapacity) return nullptr;
  StageForce* force = free_[used_++];
  force->Reset();
  // Each new force gets its generator from seeds_, so the order of Create calls after a Seed
  // decides which numbers each force draws.
  force->random.SetSeed(seeds_.NextUInt());
  force->inUse = 1;
  force->previous = last_;
  if (last_ != nullptr) last_->next = force;
  else first_ = force;
  last_ = force;
  return force;
}

void StageForcePool::Update() {
  BattleSystem& battle = BattleSystem::Instance();
  for (StageForce* force = first_; force != nullptr; force = force->next) {
    force->Update(battle.GetPlayerFrameStepF(force->player));
  }
  DropReleased();
}

void StageForcePool::UpdateWithStep(float step) {
  for (StageForce* force = first_; force != nullptr; force = force->next) force->Update(step);
  DropReleased();
}

void StageForcePool::DropReleased() {
  StageForce* force = first_;
  while (force != nullptr) {
    // next is saved before Unlink, because Unlink clears the record's links.
    StageForce* next = force->next;
    if (force->IsReleased()) Unlink(force);
    force = next;
  }
}

void StageForcePool::Unlink(StageForce* force) {
  if (force->previous != nullptr) force->previous->next = force->next;
  else first_ = force->next;
  if (force->next != nullptr) force->next->previous = force->previous;
  else last_ = force->previous;
  force->previous = nullptr;
  force->next = nullptr;
  force->inUse = 0;
  free_[--used_] = force;
}

void StageForcePool::ComputeForce(uint32_t groupMask, const Vec4& position, Vec4* out) const {
  Vec4 sum{0, 0, 0, 0};
  for (const StageForce* force = first_; force != nullptr; force = force->next) {
    Vec4AddInPlace(sum, force->Evaluate(groupMask, position));
  }
  *out = sum;
}

void StageForcePool::Seed(uint32_t seed) {
  seeds_.SetSeed(seed);
  for (StageForce* force = first_; force != nullptr; force = force->next) {
    force->random.SetSeed(seeds_.NextUInt());
    force->wave = 0;
  }
}

StageForce* StageForcePool::FromHandle(const void* handle) {
  const auto address = reinterpret_cast<uintptr_t>(handle);
  const auto begin = reinterpret_cast<uintptr_t>(&forces_[0]);
  const auto end = reinterpret_cast<uintptr_t>(&forces_[kCapacity]);
  // Rejects addresses outside the array and addresses not on a record boundary, such as begin +
  // sizeof(StageForce) + 4.
  if (address < begin || address >= end || (address - begin) % sizeof(StageForce) != 0) return nullptr;
  StageForce* force = &forces_[(address - begin) / sizeof(StageForce)];
  // A record back on the free stack has inUse 0, so a handle kept after its force was dropped
  // yields null.
  return force->inUse != 0 ? force : nullptr;
}
