#pragma once
// The stage's force fields: 32 records built once, a free stack and the list of forces in use
// in creation order. Scripts create and tune forces; the pool ages them once a frame in the
// stage's pool job and drops released ones there, so evaluations made earlier in the frame
// (by the characters' and the effects' jobs) never see the list change.
#include <cstdint>

#include "battle/stage/StageForce.h"
#include "core/Random.h"

class StageForcePool {
 public:
  static constexpr int32_t kCapacity = 32;

  StageForcePool();
  virtual ~StageForcePool() = default;
  StageForcePool(const StageForcePool&) = delete;
  StageForcePool& operator=(const StageForcePool&) = delete;

  // The next free force with its defaults, appended to the list; null when all 32 are in use.
  StageForce* Create();
  // Every force ages by its player's frame step (in list order); released ones go back to the
  // free stack.
  void Update();
  // As Update, with one frame step for every force (tests, benchmarks).
  void UpdateWithStep(float step);
  // out = the sum of the forces sharing a bit with groupMask, evaluated at position.
  void ComputeForce(uint32_t groupMask, const Vec4& position, Vec4* out) const;
  // New generators for every force, in list order, from one seed (the battle's, at each start);
  // forces created later take theirs from the same sequence.
  void Seed(uint32_t seed);
  // The force a script handle names: a record of this pool that is in use, else null.
  StageForce* FromHandle(const void* handle);

  int32_t GetUsedCount() const { return used_; }
  StageForce* First() const { return first_; }

 private:
  void DropReleased();
  void Unlink(StageForce* force);

  StageForce forces_[kCapacity];
  StageForce* free_[kCapacity];
  int32_t used_ = 0;
  StageForce* first_ = nullptr;
  StageForce* last_ = nullptr;
  Random seeds_;
};
