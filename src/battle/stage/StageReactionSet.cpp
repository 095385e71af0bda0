/*
 * Runs a stage object's crowd reactions. Each reaction kind has a list of weighted motion choices,
 * and a per-frame state machine picks the current reaction from battle signals near the object's
 * base node, the round's state and the combo count. Update reads the base node position, applies
 * any restart requested by Select, and then lets the current reaction decide whether a heavier
 * signal interrupts it, whether it keeps going, or whether it ends. Play is where a reaction
 * changes: it draws a motion from the new list with the set's own random generator and sets
 * look-at from the chosen entry. While idling, specials, combos and booing start after a random
 * delay held in pending_ and pendingDelay_.
 */
#include "battle/stage/StageReactionSet.h"

#include <strings.h>

#include <new>

#include "battle/stage/StageObject.h"
#include "battle/stage/StageSignalList.h"
#include "graphics/model/ModelInstance.h"

namespace {

struct KindInfo {
  const char* name;
  float radius;    // default radius of the reaction's list
  int32_t signal;  // signal kind that fires it, or -1
};

// Indexed by reaction kind, so the order must match the kReaction constants. Kinds with signal -1
// never fire through Fires.
constexpr KindInfo kKinds[kReactionCount] = {
    {"IDLE", -1.0f, -1},
    {"KO", -1.0f, -1},
    {"BLOW", 3.0f, kSignalBlow},
    {"BOUND_S", 3.5f, kSignalBoundSmall},
    {"BOUND_L", 8.0f, kSignalBoundLarge},
    {"TORNADO", 5.0f, kSignalTornado},
    {"FLARE", 6.0f, kSignalFlare},
    {"INVOKE_UC", -1.0f, kSignalUltraCombo},
    {"INVOKE_SC", -1.0f, kSignalSuperCombo},
    {"COMBO", -1.0f, -1},
    {"BOOING", -1.0f, -1},
};

// Knock-downs and blows interrupt most reactions, the heaviest first.
constexpr int32_t kInterrupts[] = {kReactionBoundLarge, kReactionTornado, kReactionBoundSmall, kReactionFlare,
                                   kReactionBlow};
// The combo reaction needs a combo count of at least 3.
constexpr int32_t kComboThreshold = 3;
// The largest random delay, in frame steps, before an idle object starts a special-move reaction.
// Combo waits up to 60 and booing up to 200.
constexpr float kSpecialDelay = 30.0f;
constexpr float kComboDelay = 60.0f;
constexpr float kBooingDelay = 200.0f;

}  // namespace

// Matches names without regard to case. Returns -1 for null or unknown names.
int32_t StageReactionKindFromName(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kReactionCount; ++i) {
    if (strcasecmp(name, kKinds[i].name) == 0) return i;
  }
  return -1;
}

StageReactionChoiceList::StageReactionChoiceList(int32_t count, float radius) : radius(radius) {
  choices = new (std::nothrow) StageReactionChoice[static_cast<size_t>(count)];
  // If allocation fails the count is 0, so At and Choose treat the list as empty.
  this->count = choices != nullptr ? count : 0;
}

StageReactionChoiceList::~StageReactionChoiceList() { delete[] choices; }

StageReactionChoice* StageReactionChoiceList::At(int32_t index) {
  return index >= 0 && index < count ? &choices[index] : nullptr;
}

const StageReactionChoice* StageReactionChoiceList::Chosen() const {
  // Null when chosen lies outside 0..count-1, which is the case until Choose has picked an entry.
  return chosen >= 0 && chosen < count ? &choices[chosen] : nullptr;
}

// Weighted draw: r is spread over the sum of the weights, and the loop subtracts each weight until
// r fits. For example, weights 1, 0 and 3 give a sum of 4. With r = 2.5, the first entry fails and
// r becomes 1.5, the zero weight is skipped, and 1.5 fits within 3, so entry 2 is picked. Entries
// with weight 0 or less are never chosen. On -1 the value of chosen is unchanged.
int32_t StageReactionChoiceList::Choose(Random& random) {
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += choices[i].weight;
  if (count == 0 || sum <= 0) return -1;
  float r = random.NextFloat() * sum;
  for (int32_t i = 0; i < count; ++i) {
    if (choices[i].weight <= 0) continue;
    if (r <= choices[i].weight) {
      chosen = i;
      // This can be -1 if SetParam found no such motion.
      return choices[i].motion;
    }
    r -= choices[i].weight;
  }
  return -1;  // rounding left r above the last weight
}

StageReactionSet::StageReactionSet(const int8_t counts[kReactionCount], uint32_t seed) : random_(seed) {
  for (int32_t i = 0; i < kReactionCount; ++i) {
    // Lists are made only for counts above 0. Each gets the default radius from the table, and
    // stays null if allocation fails.
    if (counts[i] > 0) lists_[i] = new (std::nothrow) StageReactionChoiceList(counts[i], kKinds[i].radius);
  }
}

StageReactionSet::~StageReactionSet() {
  for (StageReactionChoiceList* list : lists_) delete list;
}

StageReactionChoiceList* StageReactionSet::List(int32_t reaction) const {
  // Out-of-range kinds, including -1 from unknown names, give null.
  return reaction >= 0 && reaction < kReactionCount ? lists_[reaction] : nullptr;
}

void StageReactionSet::Select(int32_t reaction) {
  if (List(reaction) == nullptr) return;
  current_ = reaction;
  // The restart makes the next Update draw a fresh motion from the current list.
  flags_ |= kRestart;
}

struct StageReactionSet::Frame {
  StageObject& object;
  const StageReactionInputs& inputs;
  Vec4 position;  // the base node in world space
};

bool StageReactionSet::Fires(const Frame& frame, int32_t reaction) const {
  const StageReactionChoiceList* list = List(reaction);
  // A reaction only fires when its list exists and is enabled, a signal list was supplied, and the
  // kind has a signal.
  if (list == nullptr || list->enabled == 0 || frame.inputs.signals == nullptr) return false;
  const int32_t signal = kKinds[reaction].signal;
  if (signal < 0) return false;
  // The special moves are seen from anywhere; their lists' radii are not used.
  const bool anywhere = reaction == kReactionInvokeUc || reaction == kReactionInvokeSc;
  return frame.inputs.signals->AnyNear(signal, frame.position, anywhere ? -1.0f : list->radius) != 0;
}

bool StageReactionSet::KoHolds(const Frame& frame) const {
  const StageReactionChoiceList* list = lists_[kReactionKo];
  // KO holds while the KO list exists and is enabled and the round has finished.
  return list != nullptr && list->enabled != 0 && frame.inputs.roundFinished != 0;
}

// Checks a prefix of the order given. For example, count 2 over kInterrupts tests BOUND_L and then
// TORNADO.
int32_t StageReactionSet::FirstInterrupt(const Frame& frame, const int32_t* order, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    if (Fires(frame, order[i])) return order[i];
  }
  return -1;
}

bool StageReactionSet::LoopEndPositive() const {
  // Reads the current reaction's list without a range check, so current_ must be a valid kind
  // here.
  const StageReactionChoiceList* list = lists_[current_];
  const StageReactionChoice* chosen = list != nullptr ? list->Chosen() : nullptr;
  return chosen != nullptr && chosen->loopEnd > 0;
}

void StageReactionSet::Update(StageObject& object, const StageReactionInputs& inputs) {
  Mat44 base;
  if (object.GetModel() != nullptr) {
    // The base node's world translation is where signals are measured from. Without a model the
    // identity matrix puts it at the origin.
    object.GetModel()->GetNodeWorldMatrix(baseNode_, base);
  } else {
    Mat44Identity(base);
  }
  const Frame frame{object, inputs, Vec4{base.m[3][0], base.m[3][1], base.m[3][2], 1}};
  if (flags_ & kRestart) {
    // The restart is handled before the state logic, so a reaction chosen with Select gets its own
    // motion this frame.
    if (StageReactionChoiceList* list = lists_[current_]) object.SetMotionIndex(list->Choose(random_), 0);
    flags_ &= ~kRestart;
  }
  const int32_t all = sizeof kInterrupts / sizeof kInterrupts[0];
  // With 5 entries, all is 5 and heavy is 4. Dropping the last entry, BLOW, means a blow is not
  // interrupted by another blow.
  const int32_t heavy = all - 1;  // without BLOW
  int32_t next = -1;
  switch (current_) {
    case kReactionIdle:
      UpdateIdle(frame);
      return;
    case kReactionKo:
      next = FirstInterrupt(frame, kInterrupts, all);
      if (next >= 0) return Play(frame, false, next);
      // KO stays while the round is finished. Otherwise the object goes straight back to idling.
      if (inputs.roundFinished != 0) return Play(frame, true, kReactionKo);
      return ReturnToIdle(object);
    case kReactionBlow:
      next = FirstInterrupt(frame, kInterrupts, heavy);
      if (next >= 0) return Play(frame, false, next);
      return Play(frame, Fires(frame, kReactionBlow), kReactionBlow);
    case kReactionBoundSmall: {
      next = FirstInterrupt(frame, kInterrupts, 2);  // BOUND_L, then TORNADO
      // BOUND_S is only kept while its signal fires and its chosen motion has a loop. Otherwise it
      // plays to its end and returns to idle.
      const bool keep = Fires(frame, kReactionBoundSmall) && LoopEndPositive();
      return Play(frame, keep, next >= 0 ? next : kReactionBoundSmall);
    }
    case kReactionBoundLarge:
      // Nothing interrupts BOUND_L.
      return Play(frame, Fires(frame, kReactionBoundLarge) && LoopEndPositive(), kReactionBoundLarge);
    case kReactionTornado:
      // Only BOUND_L interrupts a tornado.
      if (Fires(frame, kReactionBoundLarge)) return Play(frame, false, kReactionBoundLarge);
      return Play(frame, Fires(frame, kReactionTornado), kReactionTornado);
    case kReactionFlare:
      next = FirstInterrupt(frame, kInterrupts, 3);  // BOUND_L, TORNADO, BOUND_S
      if (next >= 0) return Play(frame, false, next);
      return Play(frame, Fires(frame, kReactionFlare), kReactionFlare);
    default:
      break;
  }
  // The special moves, the combo and the booing: heavier news interrupts them, the KO and the
  // special moves above them end them.
  pending_ = 0;
  next = FirstInterrupt(frame, kInterrupts, all);
  if (next >= 0) return Play(frame, false, next);
  bool keep = false;
  switch (current_) {
    case kReactionInvokeUc:
      keep = Fires(frame, kReactionInvokeUc) && !KoHolds(frame);
      break;
    case kReactionInvokeSc:
      // A super-combo reaction also gives way to an ultra-combo signal.
      keep = Fires(frame, kReactionInvokeSc) && !KoHolds(frame) && !Fires(frame, kReactionInvokeUc);
      break;
    case kReactionCombo: {
      const StageReactionChoiceList* combo = lists_[kReactionCombo];
      // The combo is kept while the count stays at 3 or more and no KO or special move is under
      // way.
      keep = combo != nullptr && combo->enabled != 0 && inputs.comboCount >= kComboThreshold && !KoHolds(frame) &&
             !Fires(frame, kReactionInvokeUc) && !Fires(frame, kReactionInvokeSc);
      break;
    }
    default:
      break;
  }
  // Booing is never kept, so it plays to its end and then returns to idle.
  Play(frame, keep, current_);
}

void StageReactionSet::UpdateIdle(const Frame& frame) {
  // Interrupts start at once. Otherwise the candidates are checked in priority order: KO, ultra
  // combo, super combo, then combo, then booing.
  int32_t next = FirstInterrupt(frame, kInterrupts, sizeof kInterrupts / sizeof kInterrupts[0]);
  if (next < 0) {
    next = kReactionIdle;
    int32_t candidate = -1;
    if (KoHolds(frame)) {
      candidate = kReactionKo;
    } else if (Fires(frame, kReactionInvokeUc)) {
      candidate = kReactionInvokeUc;
    } else if (Fires(frame, kReactionInvokeSc)) {
      candidate = kReactionInvokeSc;
    }
    const StageReactionChoiceList* combo = lists_[kReactionCombo];
    const StageReactionChoiceList* booing = lists_[kReactionBooing];
    if (candidate >= 0) {
      // A delay is drawn only when the candidate changes, so a steady signal counts down a single
      // delay. For example, with a NextFloat of 0.5, an ultra combo waits 15 frame steps.
      if (candidate != pending_) {
        pending_ = candidate;
        pendingDelay_ = random_.NextFloat() * kSpecialDelay;
      }
    } else if (combo != nullptr && combo->enabled != 0 && frame.inputs.comboCount >= kComboThreshold) {
      if (pending_ != kReactionCombo) {
        pending_ = kReactionCombo;
        pendingDelay_ = random_.NextFloat() * kComboDelay;
      }
    } else if (booing != nullptr && booing->enabled != 0 && frame.inputs.lateRound != 0) {
      if (pending_ != kReactionBooing) {
        pending_ = kReactionBooing;
        pendingDelay_ = random_.NextFloat() * kBooingDelay;
      }
    }
    // pending_ uses 0, the idle kind, to mean nothing is pending. A pending reaction keeps
    // counting down and plays when its delay runs out, even if its condition has since ended.
    if (pending_ != 0) {
      pendingDelay_ -= frame.inputs.frameStep;
      if (pendingDelay_ <= 0) next = pending_;
    }
  }
  // Leaving idle clears pending_, so the next idle stretch draws new delays.
  if (next != kReactionIdle) pending_ = 0;
  // With keep false, idle continues its motion until it finishes, then draws the next idle motion.
  Play(frame, false, next);
}

void StageReactionSet::Play(const Frame& frame, bool keep, int32_t next) {
  StageObject& object = frame.object;
  const bool hasMotion = object.GetMotion() != nullptr;
  const float motionFrame = hasMotion ? object.GetMotionFrame() : 0.0f;
  // A kept reaction with a loop jumps back from its loop end to its loop start.
  if (next == current_ && keep) {
    const StageReactionChoiceList* list = lists_[current_];
    const StageReactionChoice* chosen = list != nullptr ? list->Chosen() : nullptr;
    const float loopEnd = chosen != nullptr ? chosen->loopEnd : 0.0f;
    // For example, with loop start 20 and loop end 60, a frame of 60.5 jumps back to frame 20.
    if (loopEnd > 0 && motionFrame >= loopEnd) {
      object.SetMotionFrame(chosen->loopStart, 1);
      return;
    }
  }
  // An object without motion never counts as finished, so its reaction only changes through
  // interrupts.
  const bool finished = hasMotion && (object.GetMotionIndex() < 0 ||
                                      motionFrame >= static_cast<float>(object.GetMotionFrameMax()));
  if (next == current_) {
    // A finished reaction that is not kept ends in idle. A kept one that finishes without a loop
    // falls through and draws a new motion from its own list.
    if (finished && !keep) next = kReactionIdle;
    if (next == current_ && !finished) return;
  }
  current_ = next;
  StageReactionChoiceList* list = lists_[next];
  // current_ has already changed, but with no list the object's motion is left as it is.
  if (list == nullptr) return;
  const int32_t old = object.GetMotionIndex();
  const int32_t motion = list->Choose(random_);
  object.SetMotionIndex(motion, 0);
  const StageReactionChoice* chosen = list->Chosen();
  // Look-at stays on for an empty list or no choice, and otherwise follows the choice's neck
  // control.
  const bool look = list->count == 0 || chosen == nullptr || chosen->neckControl != 0;
  const uint32_t attributes = object.GetAttributes();
  object.SetAttributes(look ? (attributes | kObjLookAt) : (attributes & ~kObjLookAt));
  // When the same motion is drawn again after finishing, its frame is reset to 0 explicitly.
  if (finished && motion == old) object.SetMotionFrame(0, 1);
}

// Back to idling without a cross-fade from the KO pose.
void StageReactionSet::ReturnToIdle(StageObject& object) {
  current_ = kReactionIdle;
  StageReactionChoiceList* list = lists_[kReactionIdle];
  if (list == nullptr) return;
  const uint32_t attributes = object.GetAttributes();
  // kObjMerge is cleared only around this motion change and then restored. No other attribute bits
  // are changed.
  object.SetAttributesRaw(attributes & ~kObjMerge);
  object.SetMotionIndex(list->Choose(random_), 0);
  object.SetAttributesRaw(attributes);
}
