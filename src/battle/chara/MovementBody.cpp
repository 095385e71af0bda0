/*
 * Lock bits mask components only in the effective copies, so the stored velocity and acceleration
 * keep their values under a lock. ApplyRecord hands each nibble of the mode word to
 * ApplyComponent, which either acts at once or parks a value and its nibble in modeWord_. Step
 * compares sign bits against previousVelocity_, which only LatchVelocity, the setters and Reset
 * change, so the caller's latch decides what counts as a sign change.
 */
#include "battle/chara/MovementBody.h"

#include <cstring>

namespace {

float& Component(Vec4& v, int axis) { return axis == 0 ? v.x : v.y; }
float ComponentOf(const Vec4& v, int axis) { return axis == 0 ? v.x : v.y; }

bool SignBit(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 31) != 0;
}

Vec4 Locked(const Vec4& v, uint32_t flags, uint32_t xBit, uint32_t yBit, uint32_t zBit) {
  Vec4 out = v;
  if (flags & xBit) out.x = 0.0f;
  if (flags & yBit) out.y = 0.0f;
  if (flags & zBit) out.z = 0.0f;
  // w is always cleared, so Advance and Step never change position.w or velocity_.w.
  out.w = 0.0f;
  return out;
}

}  // namespace

Vec4 MovementBody::GetEffectiveVelocity() const {
  return Locked(velocity_, lockFlags_, kLockVelocityX, kLockVelocityY, kLockVelocityZ);
}

Vec4 MovementBody::GetEffectiveAcceleration() const {
  return Locked(acceleration_, lockFlags_, kLockAccelerationX, kLockAccelerationY,
                kLockAccelerationZ);
}

void MovementBody::Reset() {
  velocity_ = previousVelocity_ = pendingVelocity_ = Vec4{};
  acceleration_ = previousAcceleration_ = pendingAcceleration_ = Vec4{};
  lockFlags_ = 0;
  modeWord_ = 0;
}

void MovementBody::ApplyRecord(const Vec4& velocityValues, const Vec4& accelerationValues,
                               uint32_t mode, int32_t mirrored) {
  ApplyComponent(0, 0, velocityValues.x, (mode >> kModeShiftVelocityX) & 15, mirrored);
  ApplyComponent(0, 1, velocityValues.y, (mode >> kModeShiftVelocityY) & 15, mirrored);
  ApplyComponent(1, 0, accelerationValues.x, (mode >> kModeShiftAccelerationX) & 15, mirrored);
  ApplyComponent(1, 1, accelerationValues.y, (mode >> kModeShiftAccelerationY) & 15, mirrored);
}

void MovementBody::ApplyComponent(int group, int axis, float value, uint32_t mode,
                                  int32_t mirrored) {
  if (mode == 0) return;
  const int shift = group == 0 ? (axis == 0 ? kModeShiftVelocityX : kModeShiftVelocityY)
                               : (axis == 0 ? kModeShiftAccelerationX : kModeShiftAccelerationY);
  // The nibble is cleared before any action, so a new nonzero mode replaces a deferred value
  // waiting in this component; mode 0 returned above and keeps it.
  modeWord_ &= ~(15u << shift);

  Vec4& vector = group == 0 ? velocity_ : acceleration_;
  const Vec4& previous = group == 0 ? previousVelocity_ : previousAcceleration_;
  Vec4& pending = group == 0 ? pendingVelocity_ : pendingAcceleration_;
  float& component = Component(vector, axis);
  // Mirroring flips only x, and mode 2 scales by the unflipped value, so a scale factor means the
  // same on both sides.
  const bool flip = mirrored != 0 && axis == 0;
  const float mirroredValue = flip ? -value : value;

  switch (mode) {
    case 1:
      component = mirroredValue;
      break;
    case 2:
      component *= value;
      break;
    case 3:
      component += mirroredValue;
      break;
    case 4:
    case 5: {
      // The sign follows the way the component already goes (or went last frame).
      const float reference = component != 0.0f ? component : ComponentOf(previous, axis);
      // Example: component 0, previous x -3, value 2, not mirrored: t = -2, so mode 4 sets -2 and
      // mode 5 adds -2; mirrored, t = +2.
      float t = reference < 0.0f ? -value : value;
      if (flip) t = -t;
      if (mode == 4) component = t;
      else component += t;
      break;
    }
    case 6:
    case 7:
    case 8:
      // Deferred: the value waits in pending and the mode stays in the nibble; Step releases 6 on
      // an x-velocity sign change and 7 on a y one.
      Component(pending, axis) = mirroredValue;
      modeWord_ |= mode << shift;
      break;
    // Modes 9 to 15 only clear the nibble.
    default:
      break;
  }
}

void MovementBody::Advance(Vec4& position, float dt) const {
  const Vec4 v = GetEffectiveVelocity();
  position.x += v.x * dt;
  position.y += v.y * dt;
  position.z += v.z * dt;
  position.w += v.w * dt;
}

void MovementBody::Step(Vec4& position, float dt) {
  Advance(position, dt);
  const Vec4 a = GetEffectiveAcceleration();
  velocity_.x += a.x * dt;
  velocity_.y += a.y * dt;
  velocity_.z += a.z * dt;
  velocity_.w += a.w * dt;
  // A trigger releases every slot whose nibble matches, acceleration slots as well as velocity
  // ones.
  if (SignBit(velocity_.x) != SignBit(previousVelocity_.x)) ApplyPendingOnTrigger(6);
  if (SignBit(velocity_.y) != SignBit(previousVelocity_.y)) ApplyPendingOnTrigger(7);
}

void MovementBody::ApplyPendingOnTrigger(uint32_t trigger) {
  struct Slot {
    int shift;
    float* target;
    const float* source;
  };
  const Slot slots[4] = {
      {kModeShiftVelocityX, &velocity_.x, &pendingVelocity_.x},
      {kModeShiftVelocityY, &velocity_.y, &pendingVelocity_.y},
      {kModeShiftAccelerationX, &acceleration_.x, &pendingAcceleration_.x},
      {kModeShiftAccelerationY, &acceleration_.y, &pendingAcceleration_.y},
  };
  for (const Slot& slot : slots) {
    if (((modeWord_ >> slot.shift) & 15) != trigger) continue;
    *slot.target = *slot.source;
    // The nibble is cleared, so each deferred value is applied once.
    modeWord_ &= ~(15u << slot.shift);
  }
}
