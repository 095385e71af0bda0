/*
 * Turns each frame's raw input into an internal word, keeps held, pressed, released and
 * hold-released words with the side faced in a 256-slot ring, and matches command records
 * backwards through that ring. PushInput is the only writer: it converts the word, drops the
 * oldest frame when the ring is full, settles opposing directions, merges buttons pressed on two
 * consecutive frames through latches, and stores the result at the new newest index. MatchCommand
 * walks a record's elements from last to first; each element matcher returns the frame where it
 * matched, and the element before it searches from the frame before that. Charge states run beside
 * the history: SetCommandData binds them, UpdateCharges advances them once per frame and
 * ConsumeCharge closes their release windows.
 */
#include "battle/chara/CommandInterpreter.h"

#include <cstring>

namespace {

// A release is kept as a hold-release only when the bit had been held at least this many frames.
constexpr uint32_t kHoldReleaseFrames = 8;
// Hold counters stop here, so a long hold cannot overflow them.
constexpr int32_t kHoldCounterMax = 255;
// Internal bits 0 to 13, the span ConvertInputWord fills.
constexpr int32_t kInternalBits = 14;

// One frame older in the ring; the mask works because kHistorySize is a power of two, so Back(0)
// is 255.
int32_t Back(int32_t index) { return (index - 1) & (kHistorySize - 1); }

// Builds a four-element input record: neutral, the direction, neutral, the direction again, all in
// direction-all mode with the same exclusion.
CommandRecord MakeDoubleTap(uint16_t direction, uint16_t exclusion) {
  CommandRecord record{};
  const uint16_t masks[4] = {static_cast<uint16_t>(kInNeutral), direction, static_cast<uint16_t>(kInNeutral), direction};
  for (int32_t k = 0; k < 4; ++k) {
    record.elements[k] = {kElementInput, 8, masks[k], exclusion, static_cast<uint16_t>(kModeDirAll), 0};
  }
  record.count = 4;
  return record;
}

bool ButtonModeHolds(uint32_t mode, uint32_t word, uint32_t b, bool subset) {
  switch (mode) {
    case kModeButtonAny: return (word & b) != 0;
    case kModeButtonAll: return (word & b) == b;
    case kModeButtonNone: return (word & b) == 0;
    case kModeButtonNotAll: return subset ? (word & b) != b : (word & kInButtonPart) != b;
    case kModeButtonSeveral: {
      const uint32_t bits = word & b;
      // Clearing the lowest set bit leaves something only when two or more bits are set: 0x140
      // gives 0x100 and passes, 0x040 gives 0 and fails.
      return bits != 0 && (bits & (bits - 1)) != 0;
    }
    default: return true;
  }
}

// In non-subset mode, All and NotAll compare the word's whole direction part with d, so an extra
// direction held breaks an exact match.
bool DirectionModeHolds(uint32_t mode, uint32_t word, uint32_t d, bool subset) {
  switch (mode) {
    case kModeDirAny: return (word & d) != 0;
    case kModeDirAll: return subset ? (word & d) == d : (word & kInDirections) == d;
    case kModeDirNone: return (word & d) == 0;
    case kModeDirNotAll: return subset ? (word & d) != d : (word & kInDirections) != d;
    default: return true;
  }
}

// Bits of a rotation's cardinal set (up, down, back, forward) and diagonal set.
uint32_t CardinalBit(uint32_t dirs) {
  // Any word holding up, diagonals included, gives bit 1; down, back and forward count only when
  // held alone.
  if (dirs & kInUp) return 1;
  if (dirs == kInDown) return 2;
  if (dirs == kInBack) return 4;
  if (dirs == kInForward) return 8;
  return 0;
}

uint32_t DiagonalBit(uint32_t dirs) {
  switch (dirs) {
    case kInUp | kInBack: return 1;
    case kInUp | kInForward: return 2;
    case kInDown | kInBack: return 4;
    case kInDown | kInForward: return 8;
    default: return 0;
  }
}

// Adds one direction to a rotation set; true when the set completed its N-th circle.
bool AddToCircle(uint32_t bit, uint32_t* set, int32_t* circles, int32_t needed) {
  // A direction outside the set neither adds to it nor restarts it.
  if (bit == 0) return false;
  *set |= bit;
  if (*set != 0xf) return false;
  ++*circles;
  *set = bit;
  return *circles >= needed;
}

}  // namespace

const CommandRecord& ForwardDoubleTapCommand() {
  // Built once on first call; every later call returns the same record.
  static const CommandRecord record = MakeDoubleTap(kInForward, kInUp | kInDown | kInBack);
  return record;
}

const CommandRecord& BackDoubleTapCommand() {
  static const CommandRecord record = MakeDoubleTap(kInBack, kInUp | kInDown | kInForward);
  return record;
}

// Input bits 0-3 become directions at bits 1-4, bits 4-9 become bits 6-11 and bits 10-11 become
// bits 12-13; input 0x11 gives 0x42 before the neutral and no-attack tests.
uint32_t ConvertInputWord(uint32_t input) {
  uint32_t word = (input & 0xf) << 1;
  if (word == 0) word = kInNeutral;
  word |= ((input >> 4) & 0x3f) << 6;
  word |= ((input >> 10) & 0x3) << 12;
  if ((word & kInAttackButtons) == 0) word |= kInNoAttack;
  return word;
}

// The shifts require kInBack to be the bit just below kInForward.
uint32_t MirrorWord(uint32_t word) {
  const uint32_t swapped = ((word & kInBack) << 1) | ((word & kInForward) >> 1);
  return (word & ~(kInBack | kInForward)) | swapped;
}

void CommandInterpreter::SetCommandData(const CommandData& data) {
  data_ = data;
  chargeCount_ = 0;
  const int32_t count = data.GetChargeCount();
  for (int32_t i = 0; i < count && i < kMaxChargeStates; ++i) {
    const ChargeDef* def = data.GetCharge(i);
    // Binding stops at the first null definition, so chargeCount_ covers only the leading run.
    if (def == nullptr) break;
    charges_[chargeCount_++].def = def;
  }
  // Runs after rebinding because it reads each new definition's grace and release values.
  ResetCharges();
  // The slots point into the old block: they are emptied with it.
  for (int32_t id = 0; id < kMoveSlotCount; ++id) ClearSlot(id);
  currentMove_ = -1;
  currentMoveRing_ = -1;
  sourceSlot_ = -1;
}

void CommandInterpreter::ResetCharges() {
  for (int32_t i = 0; i < chargeCount_; ++i) {
    ChargeState& state = charges_[i];
    state.chargeCount = 0;
    // Grace and release start full: nothing is charged and no release window is open until a
    // charge completes.
    state.graceCount = state.def->graceFrames;
    state.releaseCount = state.def->releaseWindow;
  }
}

void CommandInterpreter::ResetHistory() {
  std::memset(held_, 0, sizeof(held_));
  std::memset(pressed_, 0, sizeof(pressed_));
  std::memset(released_, 0, sizeof(released_));
  std::memset(holdReleased_, 0, sizeof(holdReleased_));
  std::memset(sides_, 0, sizeof(sides_));
  std::memset(holdCounters_, 0, sizeof(holdCounters_));
  // Oldest equal to newest marks an empty history.
  oldest_ = 0;
  newest_ = 0;
  pressLatch_ = Latch();
  releaseLatch_ = Latch();
  holdReleaseLatch_ = Latch();
  ResetCharges();
}

void CommandInterpreter::PushInput(uint32_t input) {
  const uint32_t word = ConvertInputWord(input);
  const int32_t n = (newest_ + 1) & (kHistorySize - 1);
  // Advancing onto the oldest slot means the ring is full, so that frame is overwritten and the
  // oldest moves up.
  if (n == oldest_) oldest_ = (oldest_ + 1) & (kHistorySize - 1);
  // Read before newest_ moves: the prior frame's stored word, already conflict-resolved.
  const uint32_t previous = held_[newest_];
  newest_ = n;

  const uint32_t pressed = word & ~previous;
  const uint32_t released = previous & ~word;
  uint32_t holdReleased = released;
  // The counters still hold each bit's run length before this frame: a bit held 5 frames then
  // released has counter 5, below 8, so its release is dropped from holdReleased.
  for (int32_t bit = 0; bit < kInternalBits; ++bit) {
    if (holdCounters_[bit] < static_cast<int32_t>(kHoldReleaseFrames)) holdReleased &= ~(1u << bit);
    if (word & (1u << bit)) {
      if (holdCounters_[bit] < kHoldCounterMax) ++holdCounters_[bit];
    } else {
      holdCounters_[bit] = 0;
    }
  }

  uint32_t directions = word & kInDirections;
  uint32_t pressedDirections = pressed & kInDirections;
  ResolveConflicts(&directions, &pressedDirections);
  // Any change of direction counts as a fresh press of every direction now held.
  if (directions != (previous & kInDirections)) pressedDirections |= directions;

  const uint32_t held = (word & ~kInDirections) | directions;
  uint32_t pressedWord = (pressed & ~kInDirections) | pressedDirections;
  uint32_t releasedWord = released;
  // The press latch breaks when a latched button is let go; the two release latches break when one
  // is held again.
  RunLatch(&pressLatch_, &pressedWord, held, n, false);
  RunLatch(&releaseLatch_, &releasedWord, held, n, true);
  RunLatch(&holdReleaseLatch_, &holdReleased, held, n, true);

  // Everything is stored at n, which matchers read as newest_.
  held_[n] = held;
  pressed_[n] = pressedWord;
  released_[n] = releasedWord;
  holdReleased_[n] = holdReleased;
  sides_[n] = side_;
}

// Up wins over down; forward (for the side faced) wins over back.
uint32_t CommandInterpreter::ResolveConflicts(uint32_t* directions, uint32_t* pressed) const {
  // Up and down together, held or pressed, keep only up.
  if (((*directions | *pressed) & (kInUp | kInDown)) == (kInUp | kInDown)) {
    *directions &= ~kInDown;
    *pressed &= ~kInDown;
  }
  if (((*directions | *pressed) & (kInBack | kInForward)) == (kInBack | kInForward)) {
    // On side 1 forward is dropped, on any other side back.
    const uint32_t loser = side_ == 1 ? kInForward : kInBack;
    *directions &= ~loser;
    *pressed &= ~loser;
  }
  return *directions;
}

// Buttons pressed (or released) on two consecutive frames count as one press (release) on the
// second frame.
void CommandInterpreter::RunLatch(Latch* latch, uint32_t* word, uint32_t held, int32_t index, bool clearWhenHeld) {
  if (latch->countdown > 0) {
    --latch->countdown;
    // Checked against this frame's held word, one frame after the latch was set.
    const bool broken = clearWhenHeld ? (latch->mask & held) != 0 : (latch->mask & ~held & kInButtons) != 0;
    if (broken) {
      latch->mask = 0;
      latch->countdown = 0;
    } else if ((*word & kInButtons & ~latch->mask) != 0) {
      *word |= latch->mask;
      latch->mask = 0;
      latch->countdown = 0;
    }
  }
  // After a merge the countdown is 0, so the merged word starts a new latch.
  if (latch->countdown == 0) {
    if ((*word & kInButtons) != 0) {
      latch->mask = *word & kInButtons;
      latch->index = index;
      latch->countdown = 1;
    } else {
      latch->index = -1;
    }
  }
}

int32_t CommandInterpreter::MatchInput(int32_t index, uint32_t exclusion, uint32_t mask, uint32_t mode,
                                       bool useHoldRelease, bool subset) const {
  const int32_t i = index & (kHistorySize - 1);
  const uint32_t held = held_[i];
  const uint32_t pressed = pressed_[i];
  const uint32_t released = useHoldRelease ? holdReleased_[i] : released_[i];
  // Uses the side stored with that frame, so a command matches as it was entered even if the side
  // changed later.
  const bool mirrored = sides_[i] == 1;
  if (mirrored) exclusion = MirrorWord(exclusion);
  if ((held & exclusion) != 0) return kMatchExcluded;

  // The low byte's high nibble picks the button test; other mode bits choose which words it reads.
  const uint32_t buttonMode = mode & 0xf0;
  if (buttonMode >= kModeButtonAny && buttonMode <= kModeButtonSeveral) {
    const uint32_t b = mask & kInButtonPart;
    const bool holds = ((mode & kModeButtonPressed) && ButtonModeHolds(buttonMode, pressed, b, subset)) ||
                       ((mode & kModeButtonReleased) && ButtonModeHolds(buttonMode, released, b, subset)) ||
                       ((mode & kModeButtonHeld) && ButtonModeHolds(buttonMode, held, b, subset));
    if (!holds) return kMatchNone;
  }

  const uint32_t directionMode = mode & 0x0f;
  // With no or unknown direction mode, the buttons alone decide.
  if (directionMode == 0 || directionMode > kModeDirNotAll) return kMatchFound;
  uint32_t d = mask & kInDirections;
  if (mirrored) d = MirrorWord(d);
  const bool holds = ((mode & kModeDirPressed) && DirectionModeHolds(directionMode, pressed, d, subset)) ||
                     ((mode & kModeDirReleased) && DirectionModeHolds(directionMode, released, d, subset)) ||
                     ((mode & kModeDirHeld) && DirectionModeHolds(directionMode, held, d, subset));
  return holds ? kMatchFound : kMatchNone;
}

// Elements are matched newest first: the last one from the given frame, each earlier one from the
// frame before the one where the later element matched.
int32_t CommandInterpreter::MatchCommand(int32_t index, const CommandRecord& command) const {
  int32_t i = index & (kHistorySize - 1);
  int32_t count = command.count;
  if (count > kCommandMaxElements) count = kCommandMaxElements;
  if (count < 1) return 0;
  for (int32_t k = count - 1; k >= 0; --k) {
    const int32_t result = MatchElement(command.elements[k], i, k == 0);
    if (result < 0) return 0;
    i = Back(result);
    // Back at newest_ means the walk lapped the whole ring, so the command fails.
    if (i == newest_) return 0;
  }
  return 1;
}

int32_t CommandInterpreter::MatchElement(const CommandElement& element, int32_t start, bool first) const {
  switch (element.kind) {
    case kElementInput: return MatchInputElement(element, start, first);
    case kElementCharge: return MatchChargeElement(element, start);
    case kElementRotation: return MatchRotationElement(element, start);
    case kElementRepeat: return MatchRepeatElement(element, start);
    default: return -1;
  }
}

bool CommandInterpreter::SameWords(int32_t a, int32_t b) const {
  return held_[a] == held_[b] && pressed_[a] == pressed_[b] && released_[a] == released_[b] &&
         holdReleased_[a] == holdReleased_[b];
}

int32_t CommandInterpreter::MatchInputElement(const CommandElement& element, int32_t start, bool first) const {
  // The first element's direction may already be held; later ones need a fresh direction press,
  // which PushInput records on any direction change.
  const uint32_t mode = (element.modeWord & 0x98ffu) | kModeButtonPressed | (first ? kModeDirHeld : kModeDirPressed);
  int32_t index = start;
  for (int32_t tried = 0; tried < element.window; ++tried) {
    const int32_t result = MatchInput(index, element.exclusionMask, element.mask, mode, false, false);
    // An excluded frame ends the search instead of looking further back.
    if (result == kMatchExcluded) return -1;
    if (result == kMatchFound) {
      // A run of identical frames counts from its earliest frame.
      for (++tried; tried < element.window; ++tried) {
        const int32_t older = Back(index);
        if (older == newest_ || !SameWords(older, index)) break;
        index = older;
      }
      return index;
    }
    index = Back(index);
    if (index == newest_) return -1;
  }
  return -1;
}

int32_t CommandInterpreter::MatchChargeElement(const CommandElement& element, int32_t start) const {
  if (element.mask >= chargeCount_) return -1;
  const ChargeState& state = charges_[element.mask];
  // Returns start without using a frame, so the element before it searches from the frame before
  // start.
  return state.releaseCount < state.def->releaseWindow ? start : -1;
}

int32_t CommandInterpreter::MatchRotationElement(const CommandElement& element, int32_t start) const {
  uint32_t seen = 0;
  uint32_t cardinals = 0;
  uint32_t diagonals = 0;
  int32_t cardinalCircles = 0;
  int32_t diagonalCircles = 0;
  const int32_t needed = element.mask;
  int32_t index = start;
  for (int32_t tried = 0; tried < element.window; ++tried) {
    const uint32_t dirs = held_[index] & kInDirections;
    // Only changes count: a direction held over many frames adds once, and a first neutral frame
    // adds nothing.
    if (dirs != seen) {
      seen = dirs;
      const bool cardinalDone = AddToCircle(CardinalBit(dirs), &cardinals, &cardinalCircles, needed);
      const bool diagonalDone = AddToCircle(DiagonalBit(dirs), &diagonals, &diagonalCircles, needed);
      if (cardinalDone || diagonalDone) return index;
    }
    index = Back(index);
    if (index == newest_) return -1;
  }
  return -1;
}

int32_t CommandInterpreter::MatchRepeatElement(const CommandElement& element, int32_t start) const {
  const uint32_t mode = element.modeWord | kModeButtonPressed | kModeDirPressed;
  int32_t presses = 0;
  int32_t index = start;
  for (int32_t tried = 0; tried < element.window; ++tried) {
    const int32_t result = MatchInput(index, element.exclusionMask, element.mask, mode, false, false);
    if (result == kMatchExcluded) return -1;
    // The match is the frame of the presses-th matching frame, counted from the newest.
    if (result == kMatchFound && ++presses >= element.presses) return index;
    index = Back(index);
    if (index == newest_) return -1;
  }
  return -1;
}

void CommandInterpreter::UpdateCharges() {
  for (int32_t i = 0; i < chargeCount_; ++i) {
    ChargeState& state = charges_[i];
    const ChargeDef& def = *state.def;
    const bool active = IsChargeHeld(def);
    const int32_t needed = GetChargeFrames(state);
    if (active) {
      if (state.chargeCount < needed) ++state.chargeCount;
      state.graceCount = 0;
    } else if (state.chargeCount >= needed) {
      state.chargeCount = 0;
      state.releaseCount = 0;
    } else if (state.graceCount < def.graceFrames) {
      ++state.graceCount;
    } else {
      state.chargeCount = 0;
      state.graceCount = 0;
    }
    // The release set to 0 is raised to 1 in the same call, so a window of 10 stays open for that
    // call and the next eight.
    if (state.releaseCount < def.releaseWindow) ++state.releaseCount;
  }
}

bool CommandInterpreter::IsChargeHeld(const ChargeDef& def) const {
  // A CPU player asks the controller; without one the charge counts as not held.
  if (IsCpu()) return controller_ != nullptr && controller_->TestCharge(&def) != 0;
  const uint32_t mode = def.modeWord | kModeDirHeld | kModeButtonHeld;
  return MatchInput(newest_, def.exclusionMask, def.inputMask, mode, true, true) == kMatchFound;
}

// Required frames divided by the scaled frame step, rounded up to a whole frame.
int32_t CommandInterpreter::GetChargeFrames(const ChargeState& state) const {
  const int32_t required = state.def->requiredFrames;
  if (frameStep_ <= 0) return required;
  const int64_t scaled = (static_cast<int64_t>(required) << 32) / frameStep_;
  return static_cast<int32_t>((scaled + 0xffff) >> 16);
}

void CommandInterpreter::ConsumeCharge(int32_t key) {
  for (int32_t i = 0; i < chargeCount_; ++i) {
    // Closes the release window of every charge sharing the key.
    if (charges_[i].def->consumptionKey == key) charges_[i].releaseCount = charges_[i].def->releaseWindow;
  }
}
