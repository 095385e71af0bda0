/*
 * Plays one entry of a bound script block as a timeline for a BattleObject owner, moving a 16.16
 * frame cursor and passing the track ranges it crosses to the owner's callbacks. Update calls
 * Advance, which moves the cursor by step times speed, at most one whole frame per pass, and on
 * each pass dispatches the condition, speed and opponent tracks. Condition jumps and loops each
 * open a new segment recording the track table, the frame reached and the frame from. Update then
 * sends the state tracks of the last segment to the owner and rebuilds the phase, rising and
 * falling flags. RunInstantTracks walks every segment that Update recorded to fire movement and
 * command ranges, and moves the "from" frame forward.
 */
#include "battle/chara/ActionScriptPlayer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/BattleObject.h"

namespace {

constexpr uint32_t Bit(int32_t kind) { return 1u << kind; }
// The three masks split the track kinds by when they run: while stepping in Advance, once per
// Update at the final position, or in RunInstantTracks.
constexpr uint32_t kAdvanceKinds = Bit(kTrackCondition) | Bit(kTrackSpeed) | Bit(kTrackOpponent);
constexpr uint32_t kStateKinds = Bit(kTrackMotion) | Bit(kTrackBlend) | Bit(kTrackFlags) |
                                 Bit(kTrackWindow) | Bit(kTrackBox) | Bit(kTrackMask) |
                                 Bit(kTrackKeyed) | Bit(kTrackKeyedMask);
constexpr uint32_t kInstantKinds = Bit(kTrackMovement) | Bit(kTrackCommand);
constexpr uint32_t kPhaseBits = kScriptPhase0 | kScriptPhase1 | kScriptPhase2 | kScriptPhase3;

// Hit class of a box by bits 4-7 of the entry's attributes.
constexpr int32_t kHitClasses[16] = {0,    0,    0x02, 0x12, 0x22, 0x42, 0x04, 0x14,
                                     0x24, 0x44, 0x08, 0x18, 0x28, 0x48, 0,    0};

// Frames are stepped in double precision so that every 16.16 value round-trips exactly.
double ToTime(Fixed value) { return static_cast<double>(value) / 65536.0; }
// Jumps from outside data may aim past the end of the 16.16 range; the frame saturates there.
Fixed FromTime(double value) {
  // A target of 40000 frames scales to 2621440000, which is at least 2147483647, so INT32_MAX is
  // returned.
  const double scaled = value * 65536.0;
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<Fixed>(scaled);
}

// Range-list and data offsets are relative to the track header, so the track's own address is the
// base.
const uint8_t* TrackBase(const ScriptTrack& track) { return reinterpret_cast<const uint8_t*>(&track); }

ScriptRange RangeOf(const ScriptTrack& track, int32_t j) {
  ScriptRange range;
  // Each ScriptRange is 4 bytes; memcpy reads it whatever the alignment.
  std::memcpy(&range, TrackBase(track) + track.rangeListOffset + j * 4, sizeof range);
  return range;
}

const uint8_t* ElementOf(const ScriptTrack& track, int32_t j) {
  return TrackBase(track) + track.dataOffset + j * ScriptElementSize(track.kind & 0xFF);
}

float ReadFloat(const uint8_t* data) {
  float value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

Fixed ClampUnit(Fixed value) {
  if (value < 0) return 0;
  // Blend weights are kept within 0 to kFixedOne.
  return value > kFixedOne ? kFixedOne : value;
}

}  // namespace

// Speed is reset to one only here; Play keeps the current speed, so it carries across entries
// until a speed track sets a new one.
void ActionScriptPlayer::Bind(const void* script, BattleObject* owner, uint32_t size) {
  script_ = script;
  scriptSize_ = script != nullptr ? size : 0;
  owner_ = owner;
  speed_ = kFixedOne;
}

void ActionScriptPlayer::Unbind() {
  script_ = nullptr;
  scriptSize_ = 0;
  owner_ = nullptr;
}

uint32_t ActionScriptPlayer::GetEntryFlags() const { return entry_ ? entry_->flags : 0; }
uint32_t ActionScriptPlayer::GetEntryAttributes() const { return entry_ ? entry_->attributes : 0; }
int32_t ActionScriptPlayer::GetHitClass() const {
  return entry_ ? kHitClasses[(entry_->attributes >> 4) & 15] : 0;
}
// With no entry, values A and B read as -1 and value C as 0.
int32_t ActionScriptPlayer::GetEntryValueA() const { return entry_ ? entry_->valueA : -1; }
int32_t ActionScriptPlayer::GetEntryValueB() const { return entry_ ? entry_->valueB : -1; }
uint32_t ActionScriptPlayer::GetEntryValueC() const { return entry_ ? entry_->valueC : 0; }

int32_t ActionScriptPlayer::HasEntry(int32_t n) const { return GetScriptEntry(script_, n) != nullptr; }

// A missing entry n falls back to entry 0. If entry 0 is absent too, entry_ stays null and Update
// does nothing.
void ActionScriptPlayer::Play(int32_t n, int32_t chained) {
  const ScriptEntryHeader* entry = GetScriptEntry(script_, n);
  if (entry == nullptr) {
    n = 0;
    entry = GetScriptEntry(script_, 0);
  }
  entryIndex_ = n;
  entry_ = entry;
  tracks_ = nullptr;
  trackCount_ = 0;
  if (entry != nullptr && entry->trackTableOffset != 0) {
    tracks_ = reinterpret_cast<const ScriptTrack*>(reinterpret_cast<const uint8_t*>(entry) +
                                                   entry->trackTableOffset);
    trackCount_ = entry->trackCount;
  }
  // previousFrame_ starts at -1, so an instant range starting at frame 0 satisfies from < start on
  // the first update.
  frame_ = 0;
  previousFrame_ = -1;
  length_ = entry ? FixedFromInt(entry->length) : 0;
  remaining_ = 0;
  playWord_ = 0;
  boundary1_ = 0;
  // A zero boundary in the header keeps these defaults: frame 0 for boundary1, and the length for
  // boundary2 and boundary3.
  boundary2_ = boundary3_ = length_;
  if (entry != nullptr) {
    if (entry->boundary1) boundary1_ = FixedFromInt(entry->boundary1);
    if (entry->boundary2) boundary2_ = FixedFromInt(entry->boundary2);
    if (entry->boundary3) boundary3_ = FixedFromInt(entry->boundary3);
  }
  // risingFlags_ shows these bits until the first Update; Advance clears the started bit at the
  // beginning of that update.
  flags_ = chained ? (kScriptStarted | kScriptChained) : kScriptStarted;
  risingFlags_ = flags_;
  previousFlags_ = fallingFlags_ = 0;
  loopCount_ = 0;
  loopEnable_ = entry != nullptr && (entry->flags & kEntryLoop) != 0;
  // The owner is told last, so it sees the new entry fully set up.
  if (owner_ != nullptr) owner_->OnScriptStart(chained);
}

void ActionScriptPlayer::Seek(Fixed frame, Fixed previous) {
  frame_ = frame;
  previousFrame_ = previous;
  remaining_ = length_ - frame;
}

ActionScriptPlayer::DispatchResult ActionScriptPlayer::Dispatch(const ActionScriptSegment& segment,
                                                               uint32_t kindMask) {
  // Only whole frames are compared: 0x28000 (2.5) becomes frame 2.
  const int32_t to = segment.frameReached >> 16;
  const int32_t from = segment.frameFrom >> 16;
  for (int32_t t = 0; t < segment.trackCount; ++t) {
    const ScriptTrack& track = segment.tracks[t];
    const int32_t kind = track.kind & 0xFF;
    if (kind >= kTrackKindCount || !(kindMask & Bit(kind))) continue;
    // Motion and blend ranges read as signed 16-bit values, so they can begin before frame 0.
    // Other kinds range from 0 to 65535.
    const bool signedRanges = kind == kTrackMotion || kind == kTrackBlend;
    for (int32_t j = 0; j < track.rangeCount; ++j) {
      const ScriptRange range = RangeOf(track, j);
      const int32_t start = signedRanges ? static_cast<int16_t>(range.start) : range.start;
      const int32_t end = signedRanges ? static_cast<int16_t>(range.end) : range.end;
      if (start > to) continue;
      // A movement or command range at most one frame long fires once, when the segment's from
      // lies before its start. For a range 5–6: from 4 to 5 fires, but from 5 to 6 does not. Every
      // other range fires each dispatch while to < end.
      const bool instant = (kind == kTrackMovement || kind == kTrackCommand) && end - start <= 1;
      const bool fires = instant ? from < start : to < end;
      if (!fires) continue;
      const DispatchResult result = HandleRange(track, j, segment.frameReached);
      // A jump or hold stops the walk at once; later ranges of this segment are not dispatched.
      if (result != kContinue) return result;
    }
  }
  return kContinue;
}

ActionScriptPlayer::DispatchResult ActionScriptPlayer::HandleRange(const ScriptTrack& track, int32_t j,
                                                                  Fixed reached) {
  const int32_t kind = track.kind & 0xFF;
  const uint8_t* element = ElementOf(track, j);
  const ScriptRange range = RangeOf(track, j);
  // The key packs the entry index into the high 16 bits and the range index into the low ones:
  // entry 3, range 2 gives 0x30002.
  const int32_t key = (entryIndex_ << 16) + j;
  switch (kind) {
    case kTrackCondition:
      return HandleCondition(element, reached);
    case kTrackMotion:
      HandleMotion(element, static_cast<int16_t>(range.start), reached);
      break;
    case kTrackBlend:
      HandleBlend(element, static_cast<int16_t>(range.start), static_cast<int16_t>(range.end), reached);
      break;
    case kTrackFlags: {
      uint32_t bits;
      std::memcpy(&bits, element, sizeof bits);
      owner_->OnFlagTrack(bits);
      break;
    }
    case kTrackSpeed: {
      // The float goes through Fixed so that speed keeps 16.16 precision. Advance reads speed_
      // again on its next pass.
      const Fixed v = FixedFromFloat(ReadFloat(element));
      owner_->OnSpeedTrack(FixedToFloat(v));
      speed_ = v;
      break;
    }
    case kTrackMovement: {
      MovementRecord record;
      std::memcpy(&record, element, sizeof record);
      owner_->OnMovementTrack(&record);
      break;
    }
    case kTrackWindow:
      owner_->OnWindowTrack(element, key);
      break;
    case kTrackBox: {
      ScriptBoxRecord record;
      std::memcpy(&record, element, sizeof record);
      owner_->OnBoxTrack(&record, GetHitClass(), key);
      break;
    }
    case kTrackMask:
      owner_->OnMaskTrack(element);
      break;
    case kTrackKeyed:
      owner_->OnKeyedTrack(element, key);
      break;
    case kTrackCommand:
      owner_->OnCommandTrack(element);
      break;
    case kTrackKeyedMask:
      owner_->OnKeyedMaskTrack(element, key);
      break;
    case kTrackOpponent:
      owner_->OnOpponentTrack(element);
      break;
    default:
      break;
  }
  return kContinue;
}

ActionScriptPlayer::DispatchResult ActionScriptPlayer::HandleCondition(const uint8_t* element,
                                                                      Fixed reached) {
  if (!owner_->TestScriptCondition(element)) return kContinue;
  ScriptConditionElement condition;
  std::memcpy(&condition, element, sizeof condition);
  const int32_t targetEntry = condition.entry == -1 ? entryIndex_ : condition.entry;
  // A target before the entry's first frame (other than -1, "now") is taken as that first frame:
  // script times are never negative, and frame -32768 would leave no time before the target.
  const int32_t frame = condition.frame < 0 ? 0 : condition.frame;
  Fixed target = condition.frame == -1 ? reached : FixedFromInt(frame);
  DispatchResult result = kJumped;
  // A jump to another entry restarts it through Play, marked as chained. A jump within this entry
  // to the frame already reached is cut to the whole frame and returned as a hold: reached 5.5
  // with frame 5 gives target 5.0.
  if (targetEntry != entryIndex_) {
    Play(targetEntry, 1);
  } else if ((target >> 16) == (reached >> 16)) {
    target &= ~0xFFFF;
    result = kHold;
  }
  // The "from" is one 16.16 tick before the target: 0x50000 - 1 = 0x4FFFF, which is frame 4, so
  // instant ranges starting at frame 5 fire.
  Seek(target, target - 1);
  return result;
}

void ActionScriptPlayer::HandleMotion(const uint8_t* element, int32_t start, Fixed reached) {
  ScriptMotionElement motion;
  std::memcpy(&motion, element, sizeof motion);
  // Time inside the range, in 64 bits, so that large frame values cannot overflow.
  int64_t local = static_cast<int64_t>(reached) - (static_cast<int64_t>(start) << 16);
  if (motion.flags & kMotionWrap) {
    const int64_t span = (static_cast<int64_t>(motion.endFrame) - motion.firstFrame) << 16;
    if (span > 0) {
      int64_t quotient = local / span;
      // Floor division wraps negative times into [0, span): with a span of 10 frames, local -3
      // gives quotient -1 and local 7.
      if (local % span != 0 && local < 0) --quotient;
      local -= quotient * span;
    }
  }
  int64_t frame = (static_cast<int64_t>(motion.firstFrame) << 16) + local;
  // The frame is held at the motion's last frame: an endFrame of 20 caps it at 19.0.
  const int64_t cap = (static_cast<int64_t>(motion.endFrame) << 16) - kFixedOne;
  if (frame > cap) frame = cap;
  owner_->OnMotionTrack(motion.layer, motion.motion, motion.flags,
                        FixedToFloat(static_cast<Fixed>(frame)));
}

void ActionScriptPlayer::HandleBlend(const uint8_t* element, int32_t start, int32_t end,
                                     Fixed reached) {
  ScriptBlendElement blend;
  std::memcpy(&blend, element, sizeof blend);
  const Fixed elapsed = FixedSubWrap(reached, FixedFromInt(start));
  const Fixed remaining = FixedSubWrap(FixedFromInt(end), reached);
  float weights[6] = {};
  for (int i = 0; i < 6; ++i) {
    const Fixed rate = FixedFromFloat(blend.rates[i]);
    // Kinds 0 and 2 fade in by rate times elapsed; kinds 1 and 3 fade out as one minus rate times
    // remaining; other kinds leave all weights at zero. Rate 0.25 with 2 frames elapsed gives 0.5.
    if (blend.kind == 0 || blend.kind == 2) {
      weights[i] = FixedToFloat(ClampUnit(FixedMul(rate, elapsed)));
    } else if (blend.kind == 1 || blend.kind == 3) {
      weights[i] = FixedToFloat(ClampUnit(FixedSubWrap(kFixedOne, FixedMul(rate, remaining))));
    }
  }
  owner_->OnBlendTrack(blend.id, blend.kind, blend.rates, weights, FixedToFloat(elapsed));
}

void ActionScriptPlayer::OpenSegment(Fixed reached, Fixed from) {
  // Fills slot segmentCount_ without counting it; callers raise the count.
  segments_[segmentCount_] = ActionScriptSegment{tracks_, trackCount_, reached, from};
}

void ActionScriptPlayer::Advance(Fixed step) {
  flags_ &= ~(kScriptStarted | kScriptEnded | kScriptLooped);
  segmentCount_ = 0;
  // The first segment spans from the stored previousFrame_ to where the last update stopped.
  OpenSegment(frame_, previousFrame_);
  double t = ToTime(frame_);
  double f = ToTime(previousFrame_);
  double r = ToTime(step);
  const double length = ToTime(length_);

  for (;;) {
    ActionScriptSegment& segment = segments_[segmentCount_];
    const DispatchResult result = Dispatch(segment, kAdvanceKinds);
    // After a hold, frame_ equals previousFrame_, so Update returns without the frame callback or
    // state tracks.
    if (result == kHold) {
      frame_ = previousFrame_;
      ++segmentCount_;
      return;
    }
    if (result == kJumped) {
      t = ToTime(frame_);
      f = ToTime(previousFrame_);
      // After a jump the rest of the step is dropped, so the update ends at the target once the
      // new segment's conditions have been tested.
      r = 0.0;
      // More jumps in one update than the segment table holds: the update ends at the target.
      if (segmentCount_ + 1 >= kMaxScriptSegments) {
        segment.frameReached = frame_;
        break;
      }
      ++segmentCount_;
      OpenSegment(frame_, previousFrame_);
      continue;
    }
    // Read on every pass, because a speed track dispatched above may have changed it.
    const double speed = ToTime(speed_);
    if (r <= 0.0 || speed <= 0.0) break;
    const double whole = std::floor(t);
    const double room = 1.0 - (t - whole);
    // Each pass stops at the next whole frame so that the ranges of every frame crossed are
    // dispatched. From t=2.5 with speed 1 and r=1.2: room is 0.5, r becomes 0.7 and t becomes 3;
    // the next pass gives t=3.7.
    if (speed * r > room) {
      r -= room / speed;
      t = whole + 1.0;
    } else {
      t += speed * r;
      r = 0.0;
    }
    segment.frameReached = FromTime(t);
    // When looping, the overrun wraps back by the length, and f=-1 lets frame-0 instant ranges
    // fire again. Otherwise the cursor is clamped to frame length-1. A loop stopped only because
    // the segment table is full clamps without setting the ended flag.
    if (t >= length) {
      if (loopEnable_ && length > 0.0 && segmentCount_ + 1 < kMaxScriptSegments) {
        flags_ |= kScriptLooped;
        ++loopCount_;
        ++segmentCount_;
        t -= length;
        f = -1.0;
        OpenSegment(FromTime(t), FromTime(f));
        continue;
      }
      if (!loopEnable_ || length <= 0.0) flags_ |= kScriptEnded;
      t = length - 1.0;
      segment.frameReached = FromTime(t);
      break;
    }
  }
  ++segmentCount_;
  frame_ = FromTime(t);
  // Stepping leaves f unchanged; only a jump or a loop moves it. RunInstantTracks is what normally
  // advances previousFrame_.
  previousFrame_ = FromTime(f);
}

void ActionScriptPlayer::Update(Fixed step) {
  if (owner_ == nullptr || entry_ == nullptr) return;
  previousFlags_ = flags_;
  Advance(step);
  // If the cursor did not move, no state tracks and no flag changes are produced.
  if (frame_ == previousFrame_) return;
  owner_->OnScriptFrame();
  // State tracks are read only at the position where the update ends.
  Dispatch(segments_[segmentCount_ - 1], kStateKinds);
  flags_ &= ~kPhaseBits;
  // With boundaries 5, 20 and 30, frame 10 is in phase 1 and frame 29 in phase 2.
  if (frame_ < boundary1_) flags_ |= kScriptPhase0;
  else if (frame_ < boundary2_) flags_ |= kScriptPhase1;
  else if (frame_ < boundary3_) flags_ |= kScriptPhase2;
  else flags_ |= kScriptPhase3;
  // Rising flags are bits set now but not before; falling flags are bits cleared now that were set
  // before.
  const uint32_t changed = flags_ ^ previousFlags_;
  risingFlags_ = flags_ & changed;
  fallingFlags_ = ~flags_ & changed;
}

void ActionScriptPlayer::RunInstantTracks() {
  if (owner_ == nullptr) return;
  // Segments keep their own track tables, so a receiver that starts another entry does not
  // disturb the walk.
  const int32_t count = segmentCount_;
  ActionScriptSegment segments[kMaxScriptSegments];
  for (int32_t i = 0; i < count; ++i) segments[i] = segments_[i];
  for (int32_t i = 0; i < count; ++i) Dispatch(segments[i], kInstantKinds);
  // The next Advance starts its first segment from this frame.
  previousFrame_ = frame_;
}

int32_t ActionScriptPlayer::CountUpdatesToBoundary3(Fixed step, Fixed from) const {
  // 1000 stands for "no estimate": the entry loops, there is no entry, or a condition track could
  // jump.
  if (loopEnable_ || entry_ == nullptr) return 1000;
  for (int32_t i = 0; i < trackCount_; ++i) {
    if ((tracks_[i].kind & 0xFF) == kTrackCondition) return 1000;
  }
  // A step that never advances would never reach the boundary.
  if (step <= 0) return 1000;
  // A negative from starts at the current frame.
  double t = ToTime(from < 0 ? frame_ : from);
  const double fullStep = ToTime(step);
  double r = fullStep;
  double speed = ToTime(speed_);
  const double boundary = ToTime(boundary3_);
  int32_t n = 0;
  for (;;) {
    const int32_t whole = static_cast<int32_t>(std::floor(t));
    // Speed is taken from the speed ranges covering the current whole frame; the last match wins.
    // With no match the speed stays as it was.
    for (int32_t i = 0; i < trackCount_; ++i) {
      const ScriptTrack& track = tracks_[i];
      if ((track.kind & 0xFF) != kTrackSpeed) continue;
      for (int32_t j = 0; j < track.rangeCount; ++j) {
        const ScriptRange range = RangeOf(track, j);
        if (range.start <= whole && whole < range.end) {
          speed = ToTime(FixedFromFloat(ReadFloat(ElementOf(track, j))));
        }
      }
    }
    // With zero speed the boundary is never reached, so the count so far is returned.
    if (speed <= 0.0) return n;
    const double room = 1.0 - (t - whole);
    // Steps exactly as Advance does. n counts updates, and a fresh full step begins each time one
    // is used up.
    if (speed * r > room) {
      r -= room / speed;
      t = whole + 1.0;
      if (r <= 0.0) {
        ++n;
        r = fullStep;
      }
    } else {
      t += speed * r;
      ++n;
      r = fullStep;
    }
    if (t >= boundary) return n;
    // Slow speed ranges could take billions of updates; the estimate caps where loops start.
    if (n >= 1000) return 1000;
  }
}
