/*
 * Drives one battle light: binds optional light-motion data, keeps the motion's time, speed,
 * animation index and queued follow-up, and on each Update advances that time according to the
 * playback mode. It then samples the motion into the light record and places the record with the
 * light's own rotation and offset, plus, for one kind, the module transform. The light never frees
 * itself. Kill only clears the alive flag, and the owning BattleLights removes dead lights after
 * their Update, freeing the record and deleting the object. Release asks the module to do that at
 * once, so the caller must not touch the light afterwards.
 */
#include "battle/modules/BattleLight.h"

#include <cstring>

#include "battle/modules/BattleLights.h"
#include "core/Mat44.h"
#include "graphics/model/Motion.h"
#include "graphics/view/LightSource.h"

BattleLight::BattleLight(BattleLights* owner, LightSource* record, int32_t kind)
    : module_(owner), record_(record), kind_(kind) {
  // The light's own position and direction start as the record's, so with no rotation or offset
  // the first Place leaves the record as it was.
  position_ = record != nullptr ? record->position : Vec4{0, 0, 0, 1};
  direction_ = record != nullptr ? record->direction : Vec4{0, 0, 1, 0};
}

BattleLight::~BattleLight() {
  // Only the motion belongs to the light; the record goes back to the module's LightManager in
  // RemoveLight.
  if (motion_ != nullptr) motion_->Delete();
  motion_ = nullptr;
}

void BattleLight::Release() {
  if (module_ != nullptr) module_->RemoveLight(this);
}

bool BattleLight::SetMotion(const void* ema, uint32_t size) {
  if (ema == nullptr) {
    // Unbinding keeps the Motion object for later reuse and only drops its data; the zeroed length
    // makes GetLength report 0.
    if (motion_ != nullptr) motion_->SetData(nullptr, 0);
    flags_ &= ~kLightHasMotion;
    animation_ = 0;
    time_ = 0.0f;
    length_ = 0.0f;
    return true;
  }
  if (motion_ == nullptr) motion_ = Motion::Create();
  // With has-motion cleared, Update treats the light as motionless: modes 1 and 2 kill it, and the
  // other modes only wait for a queued animation.
  if (motion_ == nullptr || motion_->SetData(ema, size) != kOk) {
    flags_ &= ~kLightHasMotion;
    return false;
  }
  flags_ |= kLightHasMotion;
  SelectAnimation(0);
  return true;
}

bool BattleLight::SelectAnimation(int32_t index) {
  if (motion_ == nullptr || !motion_->IsBound() || !motion_->SetAnimation(index)) return false;
  animation_ = index;
  time_ = 0.0f;
  // The length is the last frame index: a motion of 61 frames gives 60, and time runs from 0 to
  // 60.
  length_ = static_cast<float>(motion_->FrameCount() - 1);
  return true;
}

bool BattleLight::SelectAnimationByName(const char* name) {
  if (motion_ == nullptr || name == nullptr) return false;
  // An index the motion does not accept makes SelectAnimation fail and leaves the current
  // animation and time untouched.
  return SelectAnimation(motion_->FindAnimation(name));
}

void BattleLight::SetLoop(int32_t loop) {
  if (loop != 0) {
    flags_ |= kLightLoop;
  } else {
    flags_ &= ~kLightLoop;
  }
}

void BattleLight::QueueAnimation(int32_t index, int32_t loop) {
  queued_ = index;
  if (loop != 0) {
    flags_ |= kLightQueuedLoop;
  } else {
    flags_ &= ~kLightQueuedLoop;
  }
}

int32_t BattleLight::GetAnimationCount() {
  return motion_ != nullptr && motion_->IsBound() ? motion_->AnimationCount() : 0;
}

int32_t BattleLight::GetAnimation() const {
  return motion_ != nullptr && motion_->IsBound() ? motion_->AnimationIndex() : -1;
}

float BattleLight::GetLength() const { return (flags_ & kLightHasMotion) ? length_ : 0.0f; }

int32_t BattleLight::GetMode(float* life) const {
  if (life != nullptr) *life = mode_ == kLightModeTimed ? life_ : 0.0f;
  return mode_;
}

const Vec4* BattleLight::RecordPosition() const { return record_ != nullptr ? &record_->position : nullptr; }
const Vec4* BattleLight::RecordDirection() const { return record_ != nullptr ? &record_->direction : nullptr; }

void BattleLight::SetName(const char* name) {
  if (name == nullptr) name = "";
  // At most 31 characters are copied; the explicit terminator covers names that strncpy would
  // leave unterminated.
  std::strncpy(name_, name, kLightNameCapacity - 1);
  name_[kLightNameCapacity - 1] = '\0';
}

void BattleLight::SetMode(int32_t mode, float life) {
  mode_ = mode;
  life_ = life;
}

void BattleLight::SetRotation(float x, float y, float z) {
  rotation_[0] = x;
  rotation_[1] = y;
  rotation_[2] = z;
}

// ---- update ----

float BattleLight::FrameCount() const {
  return motion_ != nullptr ? static_cast<float>(motion_->FrameCount()) : 0.0f;
}

bool BattleLight::AtEnd() const {
  // The end depends on direction. Forward playback ends at the last frame, and reverse playback
  // (negative speed) ends at time 0.
  return speed_ >= 0.0f ? time_ >= FrameCount() - 1.0f : time_ <= 0.0f;
}

// The first advance after creation is skipped, so a light shows its first frame once.
void BattleLight::Advance(float step) {
  // The skip flag is set in flags_ at construction.
  if (flags_ & kLightSkipAdvance) {
    flags_ &= ~kLightSkipAdvance;
    return;
  }
  time_ += step * speed_;
}

void BattleLight::Wrap() {
  // A zero length would loop forever in the subtraction below, so time is pinned to 0 instead.
  if (length_ <= 0.0f) {
    time_ = 0.0f;
    return;
  }
  while (time_ >= length_) time_ -= length_;
  while (time_ < 0.0f) time_ += length_;
}

void BattleLight::ClampTime() {
  if (time_ < 0.0f) time_ = 0.0f;
  if (time_ > length_) time_ = length_;
}

void BattleLight::StartQueued() {
  // SelectAnimation resets time to 0, so the wrapped overshoot is saved and restored to carry into
  // the queued animation.
  const float time = time_;
  SelectAnimation(queued_);
  time_ = time;
  SetLoop((flags_ & kLightQueuedLoop) ? 1 : 0);
  queued_ = -1;
}

void BattleLight::UpdateOnce(float step) {
  const bool hasMotion = (flags_ & kLightHasMotion) != 0;
  // A light already at its end dies on the next update rather than this one, so its last frame is
  // shown once.
  if (!hasMotion || (AtEnd() && queued_ < 0)) {
    Kill();
    return;
  }
  Advance(step);
  if (!AtEnd()) return;
  if (queued_ < 0) {
    ClampTime();
  } else {
    Wrap();
    StartQueued();
  }
}

void BattleLight::UpdateSequence(float step) {
  if (!(flags_ & kLightHasMotion)) {
    Kill();
    return;
  }
  // Whether this is the last animation is decided before advancing, so the final animation is held
  // for one frame before the light dies.
  const bool last = animation_ >= motion_->AnimationCount() - 1;
  if (last && AtEnd()) {
    Kill();
    return;
  }
  Advance(step);
  if (!AtEnd()) return;
  if (last) {
    ClampTime();
    return;
  }
  Wrap();
  const float time = time_;
  // The next animation in order continues from the wrapped overshoot, as with a queued one.
  SelectAnimation(animation_ + 1);
  time_ = time;
}

void BattleLight::UpdatePlay(float step) {
  if (!(flags_ & kLightHasMotion)) {
    if (queued_ >= 0) {
      StartQueued();
      // Time restarts at 0 here instead of carrying over, since no motion time was advanced.
      time_ = 0.0f;
    }
    return;
  }
  Advance(step);
  if (!AtEnd()) return;
  // A queued animation takes precedence over looping, and looping over holding on the last frame.
  if (queued_ >= 0) {
    Wrap();
    StartQueued();
  } else if (flags_ & kLightLoop) {
    Wrap();
  } else {
    ClampTime();
  }
}

void BattleLight::Place(const Mat44& moduleTransform) {
  if (record_ == nullptr) return;
  Mat44 m;
  // The light's own rotation comes first, and its offset is written into the translation row.
  Mat44RotationXYZ(m, rotation_[0], rotation_[1], rotation_[2]);
  m.m[3][0] = offset_.x;
  m.m[3][1] = offset_.y;
  m.m[3][2] = offset_.z;
  // Only lights of this kind follow the module transform, applied after their own rotation and
  // offset.
  if (kind_ == kLightPlacedByTransform) Mat44MultiplySafe(m, m, moduleTransform);
  TransformPoint4(m, position_, record_->position);
  // A w of 0 keeps the offset and the module translation out of the direction.
  const Vec4 direction = {direction_.x, direction_.y, direction_.z, 0.0f};
  Vec4Transform(record_->direction, direction, m);
}

void BattleLight::Update(float step, const Mat44& moduleTransform) {
  if (!IsAlive()) return;
  switch (mode_) {
    case kLightModeOnce:
      UpdateOnce(step);
      break;
    case kLightModeSequence:
      UpdateSequence(step);
      break;
    case kLightModeTimed:
      // Life counts down by the frame step: with a life of 30 and a step of 1, the light dies on
      // its 30th update without playing that frame.
      life_ -= step;
      if (life_ <= 0.0f) {
        Kill();
        break;
      }
      UpdatePlay(step);
      break;
    default:
      UpdatePlay(step);
      break;
  }
  if (!IsAlive()) return;
  // The motion writes its sampled values into the record, and they are copied back as the light's
  // base values because Place overwrites the record right after. Without motion, Place uses
  // whatever position and direction were set.
  if ((flags_ & kLightHasMotion) && motion_ != nullptr && record_ != nullptr) {
    motion_->SetFrameF(time_);
    motion_->Update();
    ApplyLightMotion(motion_, record_);
    position_ = record_->position;
    direction_ = record_->direction;
  }
  Place(moduleTransform);
}
