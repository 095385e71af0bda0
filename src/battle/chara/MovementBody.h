#pragma once
// Integrates a battle object's position from its velocity and acceleration. Movement records of
// the action scripts set, scale, add or defer components; deferred values wait in the pending
// vectors until the velocity changes sign (modes 6 and 7) or another record replaces them.
#include <cstdint>

#include "core/Vec4.h"

// Lock bits of the state-flag word: zero components as the integrator sees them.
constexpr uint32_t kLockVelocityX = 0x1000000;
constexpr uint32_t kLockVelocityY = 0x2000000;
constexpr uint32_t kLockVelocityZ = 0x4000000;
constexpr uint32_t kLockAccelerationX = 0x8000000;
constexpr uint32_t kLockAccelerationY = 0x10000000;
constexpr uint32_t kLockAccelerationZ = 0x20000000;

// Nibble shifts of the mode word.
constexpr int kModeShiftVelocityX = 0;
constexpr int kModeShiftVelocityY = 4;
constexpr int kModeShiftAccelerationX = 16;
constexpr int kModeShiftAccelerationY = 20;

class MovementBody {
 public:
  MovementBody() { Reset(); }

  uint32_t GetLockFlags() const { return lockFlags_; }
  uint32_t GetModeWord() const { return modeWord_; }
  const Vec4& GetVelocity() const { return velocity_; }
  const Vec4& GetPreviousVelocity() const { return previousVelocity_; }
  const Vec4& GetPendingVelocity() const { return pendingVelocity_; }
  Vec4 GetEffectiveVelocity() const;
  const Vec4& GetAcceleration() const { return acceleration_; }
  const Vec4& GetPreviousAcceleration() const { return previousAcceleration_; }
  const Vec4& GetPendingAcceleration() const { return pendingAcceleration_; }
  Vec4 GetEffectiveAcceleration() const;

  void SetLockFlags(uint32_t flags) { lockFlags_ = flags; }
  void SetModeWord(uint32_t word) { modeWord_ = word; }
  void SetVelocity(const Vec4& v) { velocity_ = v; }
  void SetPreviousVelocity(const Vec4& v) { previousVelocity_ = v; }
  void SetPendingVelocity(const Vec4& v) { pendingVelocity_ = v; }
  void SetAcceleration(const Vec4& v) { acceleration_ = v; }
  void SetPreviousAcceleration(const Vec4& v) { previousAcceleration_ = v; }
  void SetPendingAcceleration(const Vec4& v) { pendingAcceleration_ = v; }
  void LatchVelocity() { previousVelocity_ = velocity_; }
  void LatchAcceleration() { previousAcceleration_ = acceleration_; }

  void Reset();
  // Applies one record: x and y of the velocity and of the acceleration, each by its nibble of
  // mode; x values are negated for a mirrored object.
  void ApplyRecord(const Vec4& velocityValues, const Vec4& accelerationValues, uint32_t mode,
                   int32_t mirrored);
  // position += effective velocity x dt.
  void Advance(Vec4& position, float dt) const;
  // Advance, then velocity += effective acceleration x dt, then the sign-change triggers.
  void Step(Vec4& position, float dt);

 private:
  void ApplyComponent(int group, int axis, float value, uint32_t mode, int32_t mirrored);
  void ApplyPendingOnTrigger(uint32_t trigger);

  Vec4 velocity_;
  Vec4 previousVelocity_;
  Vec4 pendingVelocity_;
  Vec4 acceleration_;
  Vec4 previousAcceleration_;
  Vec4 pendingAcceleration_;
  uint32_t lockFlags_;
  uint32_t modeWord_;
};
