/*
 * Plays a colour-fade record one key at a time. Play decides whether a record restarts the current
 * fade, counts a repeat, or is refused. Start and SelectKey load a key's colours through ApplyKey.
 * Each frame, Update moves the fixed-point time by speed_, steps through keys forward or backward,
 * and scales each colour's alpha by how much of the key is left. When keys run out without
 * kFadeLoop, the entry goes back to idle.
 */
#include "battle/vfx/ColorFadeEntry.h"

namespace {

// Key durations are stored as float frames and converted to Fixed so they can be compared with
// time_.
Fixed KeyDuration(const ColorFadeKey* key) { return FixedFromFloat(key->duration); }

// Negative products become 0, for example when a shrink sum above 1 turns the intensity factor
// negative.
float AtLeastZero(float v) { return v < 0.0f ? 0.0f : v; }

}  // namespace

void ColorFadeEntry::Reset() {
  record_ = nullptr;
  flags_ = 0;
  for (Vec4& c : colors_) c = Vec4{0, 0, 0, 0};
  key_ = 0;
  time_ = 0;
  speed_ = kFixedOne;
  skipFirst_ = 0;
}

int32_t ColorFadeEntry::GetKeyCount() const {
  return record_ != nullptr ? static_cast<int32_t>(record_->keyCount) : 0;
}

const ColorFadeKey* ColorFadeEntry::CurrentKey() const {
  if (record_ == nullptr || key_ < 0 || key_ >= GetKeyCount()) return nullptr;
  return FadeKey(record_, static_cast<uint32_t>(key_));
}

void ColorFadeEntry::SelectKey(int32_t index, Fixed time) {
  if (record_ == nullptr || index < 0 || index >= GetKeyCount()) return;
  key_ = index;
  ApplyKey(FadeKey(record_, static_cast<uint32_t>(index)));
  time_ = time;
  // skipFirst_ makes the next Update return without advancing, so the chosen key is shown for one
  // whole frame.
  skipFirst_ = 1;
}

bool ColorFadeEntry::GetCurrentColor(ColorFadeState* out) const {
  const ColorFadeKey* key = CurrentKey();
  if (key == nullptr) return false;
  for (int32_t i = 0; i < 3; ++i) out->colors[i] = colors_[i];
  out->words[0] = key->words[0];
  out->words[1] = key->words[1];
  return true;
}

void ColorFadeEntry::Play(const ColorFadeRecord* record) {
  if (record == nullptr) return;
  // Playing the same id again raises repeats_ and restarts from key 0 whatever the flags say. A
  // different record resets the count, and it is refused only when it carries kFadeNoReplace and
  // another record is playing.
  if (record_ != nullptr && record_->id == record->id) {
    ++repeats_;
  } else {
    repeats_ = 0;
    if ((record->flags & kFadeNoReplace) && record_ != nullptr) return;
  }
  Start(record);
}

void ColorFadeEntry::Start(const ColorFadeRecord* record) {
  // A record with no keys leaves the entry unchanged.
  if (record->keyCount == 0) return;
  record_ = record;
  flags_ = record->flags;
  key_ = 0;
  const ColorFadeKey* first = FadeKey(record, 0);
  ApplyKey(first);
  // A backward fade starts one unit before the end of its first key: a 10-frame key starts at time
  // 9.
  time_ = (flags_ & kFadeBackwards) ? KeyDuration(first) - kFixedOne : 0;
  skipFirst_ = 1;
}

// The repeat sum s = 0.3/1 + 0.3/2 + ... + 0.3/n strengthens (flag 1) or weakens (flag 2) a fade
// that is played again while it plays.
void ColorFadeEntry::ApplyKey(const ColorFadeKey* key) {
  float s = 0.0f;
  // Repeats give s = 0.3 + 0.15 = 0.45 for 2 and 0.625 for 4, so a grown fade is 1.45 times the
  // intensity and a shrunk one 0.55 times.
  for (int32_t i = 1; i <= repeats_; ++i) s += 0.3f / static_cast<float>(i);
  float a = key->intensity;
  if (flags_ & kFadeGrowWithRepeats) {
    a = key->intensity * (1.0f + s);
  } else if (flags_ & kFadeShrinkWithRepeats) {
    a = key->intensity * (1.0f - s);
  }
  // Alpha starts at the key's value when playing forward and at 0 when playing backward; Update
  // recomputes it on every frame it advances.
  const float b = (flags_ & kFadeBackwards) ? 0.0f : 1.0f;
  const float* c1 = key->color1;
  const float* c2 = key->color2;
  const float* c3 = key->color3;
  colors_[0] = Vec4{AtLeastZero(c1[0] * a), AtLeastZero(c1[1] * a), AtLeastZero(c1[2] * a), AtLeastZero(c1[3] * b)};
  colors_[1] = Vec4{AtLeastZero(c2[0] * a), AtLeastZero(c2[1]), AtLeastZero(c2[2] * a), AtLeastZero(c2[3] * b)};
  colors_[2] = Vec4{AtLeastZero(c3[0] * a), AtLeastZero(c3[1] * a), AtLeastZero(c3[2] * a), AtLeastZero(c3[3] * b)};
}

bool ColorFadeEntry::NextKeyForward() {
  // Without kFadeSeveralKeys the fade ends after its first key.
  if (!(flags_ & kFadeSeveralKeys)) return false;
  ++key_;
  if (key_ >= GetKeyCount()) {
    if (!(flags_ & kFadeLoop)) return false;
    key_ = 0;
  }
  ApplyKey(FadeKey(record_, static_cast<uint32_t>(key_)));
  return true;
}

bool ColorFadeEntry::NextKeyBackward() {
  if (!(flags_ & kFadeSeveralKeys)) return false;
  --key_;
  if (key_ < 1) {
    // Without kFadeLoop, the backward walk ends once the index falls below 1.
    if (!(flags_ & kFadeLoop)) return false;
    key_ = GetKeyCount() - 1;
  }
  ApplyKey(FadeKey(record_, static_cast<uint32_t>(key_)));
  return true;
}

void ColorFadeEntry::Update() {
  // A paused, idle or zero-speed entry is frozen: neither its time nor its colours change.
  if (record_ == nullptr || (flags_ & kFadePaused) || speed_ == 0) return;
  if (skipFirst_ != 0) {
    skipFirst_ = 0;
    return;
  }
  bool ended = false;
  if (!(flags_ & kFadeBackwards)) {
    // With keys of 10 and 5 frames, time 9.5 plus a speed of 1 gives 10.5, which is at least 10,
    // so 10 is taken off and key 1 plays from time 0.5.
    time_ += speed_;
    // A key of no length ends the fade instead of looping for ever.
    while (!ended && time_ >= KeyDuration(CurrentKey())) {
      const Fixed duration = KeyDuration(CurrentKey());
      if (duration <= 0) {
        ended = true;
        break;
      }
      time_ -= duration;
      ended = !NextKeyForward();
    }
  } else {
    time_ -= speed_;
    // Each step back adds the new key's duration until the time is no longer negative; a key whose
    // length is not positive ends the fade.
    while (!ended && time_ < 0) {
      ended = !NextKeyBackward();
      if (!ended) {
        const Fixed duration = KeyDuration(CurrentKey());
        if (duration <= 0) ended = true;
        time_ += duration;
      }
    }
  }
  if (ended) {
    Reset();
    return;
  }
  const ColorFadeKey* key = CurrentKey();
  const float duration = key->duration;
  // d is the fraction of the key still to run: for a 10-frame key at time 4, d is 0.6.
  // kFadeNoDecay, or a duration that is not positive, keeps full alpha.
  const float d = (flags_ & kFadeNoDecay) || duration <= 0.0f
                      ? 1.0f
                      : (duration - FixedToFloat(time_)) / duration;
  // Only alpha changes here; the colour channels stay as ApplyKey set them.
  colors_[0].w = key->color1[3] * d;
  colors_[1].w = key->color2[3] * d;
  colors_[2].w = key->color3[3] * d;
}
