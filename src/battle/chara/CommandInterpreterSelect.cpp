// Move selection, basic input requests and the slot bookkeeping of the CommandInterpreter.
#include <new>

#include "battle/chara/CommandInterpreter.h"

namespace {

// Human request priority: the first accepted code whose condition holds wins.
constexpr int32_t kRequestPriority[] = {3, 4, 2, 7, 8, 10, 9, 1, 5, 6, 0, 13, 12, 11};
constexpr int32_t kRequestCount = 14;
constexpr int32_t kRecentFrames = 12;
constexpr int32_t kRecoveryFrames = 6;

bool Accepts(uint32_t mask, int32_t code) { return (mask >> code) & 1u; }
constexpr uint32_t Bit(int32_t code) { return 1u << code; }

// Stand guard rule: a plain stand guard if accepted, else the free stand guard, else -1.
int32_t StandRule(uint32_t accepted) {
  if (Accepts(accepted, kRequestGuardStand)) return kRequestGuardStand;
  if (Accepts(accepted, kRequestGuardStandFree)) return kRequestGuardStandFree;
  return -1;
}

// Prefers a plain, then a free crouch guard, and only then falls back to the stand rule, so a
// crouch request can still end in a stand guard.
int32_t CrouchRule(uint32_t accepted) {
  if (Accepts(accepted, kRequestGuardCrouch)) return kRequestGuardCrouch;
  if (Accepts(accepted, kRequestGuardCrouchFree)) return kRequestGuardCrouchFree;
  return StandRule(accepted);
}

// Option k being 0 switches these categories off.
struct CategoryOption {
  int32_t option;
  uint32_t categories;
};
// ExcludedCategories ORs in the category bits of each entry whose option reads 0.
constexpr CategoryOption kCategoryOptions[] = {
    {1, 0x8000}, {4, 0x40000}, {5, 0x80000}, {11, 0x80}, {12, 0x1000},
    {13, 0x100}, {14, 0x200},  {16, 0x800},  {17, 0x400}, {18, 0x2000},
};

}  // namespace

// With no environment every option reads 1, which switches nothing off wherever the code tests for
// 0.
int32_t CommandInterpreter::Option(int32_t k) const {
  return environment_ != nullptr ? environment_->GetOption(player_, k) : 1;
}

// ---- slots ----

void CommandInterpreter::ClearSlots() {
  // Clears only the added slots, from 1 up to the continuation slot; the base list in slot 0 and
  // the continuation slot stay.
  for (int32_t id = 1; id < kContinuationSlot; ++id) ClearSlot(id);
}

int32_t CommandInterpreter::ClearSlot(int32_t id) {
  if (id < 0 || id >= kMoveSlotCount) return 1;
  slots_[id].list = nullptr;
  slots_[id].listIndex = -1;
  slots_[id].value = 0;
  return 1;
}

int32_t CommandInterpreter::AddSlot(int32_t listIndex, int32_t value) {
  // Claims the lowest free slot (listIndex -1) below the continuation slot and returns its id, or
  // -1 when listIndex is -1 or every slot is taken. The list pointer is resolved now; while the
  // data is invalid it stays null and SelectMove skips the slot.
  if (listIndex == -1) return -1;
  for (int32_t id = 1; id < kContinuationSlot; ++id) {
    MoveSlot& slot = slots_[id];
    if (slot.listIndex != -1) continue;
    slot.listIndex = listIndex;
    slot.value = value;
    slot.list = data_.IsValid() ? data_.GetList(listIndex) : nullptr;
    return id;
  }
  return -1;
}

void CommandInterpreter::Restart() {
  // Unlike ClearSlots, this clears every slot, including the base list and the continuation slot.
  for (int32_t id = 0; id < kMoveSlotCount; ++id) ClearSlot(id);
  currentMove_ = -1;
  currentMoveRing_ = -1;
  sourceSlot_ = -1;
  Reset();
}

void CommandInterpreter::Unload() {
  SetCommandData(CommandData());
  Restart();
}

bool CommandInterpreter::StartsWithCharge(const MoveRecord& move, const ChargeState** state) const {
  // True whenever the command opens with a charge element, even if its charge index is out of
  // range; *state is then null, and it is written only on a true return.
  if (move.commandIndex < 0 || !data_.IsValid()) return false;
  const CommandRecord* command = data_.GetCommand(move.commandIndex);
  if (command == nullptr) return false;
  const CommandElement& first = command->elements[0];
  if (first.kind != kElementCharge) return false;
  *state = first.mask < chargeCount_ ? &charges_[first.mask] : nullptr;
  return true;
}

void CommandInterpreter::EndMove(const MoveRecord* move) {
  const ChargeState* state = nullptr;
  // Only a move whose command opens with a resolvable charge uses up that charge; EndMove(nullptr)
  // consumes nothing.
  if (move != nullptr && StartsWithCharge(*move, &state) && state != nullptr) {
    ConsumeCharge(state->def->consumptionKey);
  }
  currentMove_ = -1;
  currentMoveRing_ = -1;
  // With sourceSlot_ at -1, the next SelectMove uses its caller's slot mask again instead of the
  // continuation slot alone.
  sourceSlot_ = -1;
  ClearSlot(kContinuationSlot);
  ForgetHistory();
}

int32_t CommandInterpreter::SetBaseList(int32_t listIndex) {
  // An unchanged list returns 0 and keeps the current move; otherwise slot 0 is replaced, the move
  // ends without consuming a charge, and 1 is returned.
  if (listIndex == slots_[0].listIndex) return 0;
  slots_[0].listIndex = listIndex;
  slots_[0].list = (listIndex != -1 && data_.IsValid()) ? data_.GetList(listIndex) : nullptr;
  EndMove(nullptr);
  return 1;
}

// The base list is evaluated against the input as it stood when the current move was chosen.
int32_t CommandInterpreter::ReselectFromBaseList(MoveChoice* choice, int32_t listIndex) {
  const int32_t move = currentMove_;
  const int32_t ring = currentMoveRing_;
  SetBaseList(listIndex);
  if (move == -1) return 0;
  const int32_t newest = newest_;
  // Rewinds the newest history index to the frame the move was chosen on, then restores it
  // afterwards. Slot 0 alone is searched unless an unchanged list kept sourceSlot_, which narrows
  // the search to the continuation slot.
  newest_ = ring & (kHistorySize - 1);
  const int32_t chosen = SelectMove(choice, 1u);
  newest_ = newest;
  currentMoveRing_ = ring;
  return chosen;
}

// ---- move selection ----

uint32_t CommandInterpreter::ExcludedCategories(const MoveContext& context) const {
  // Nothing is excluded without an environment, and a fixed set outside a fight. Options 19 and 20
  // add bits only while the context names a hold move.
  if (environment_ == nullptr) return 0;
  if (!environment_->IsFighting()) return 0x7c0;
  uint32_t excluded = environment_->IsCategory400Missing(player_) ? 0x400 : 0;
  for (const CategoryOption& entry : kCategoryOptions) {
    if (Option(entry.option) == 0) excluded |= entry.categories;
  }
  if (context.holdMove != nullptr) {
    if (Option(19) == 0) excluded |= 0x80 | 0x1000;
    if (Option(20) == 0) excluded |= 0x100;
  }
  return excluded;
}

bool CommandInterpreter::ConditionsHold(const MoveRecord& move, const MoveContext& context) const {
  const uint32_t flags = move.conditions;
  // A comparison is made only when the masked bits equal exactly one of the four codes.
  // Comparisons are strict: with threshold 50, a distance of 50 passes neither the farther nor the
  // nearer test.
  switch (flags & 0x1b) {
    case kCondFarther: if (!(context.distance > move.threshold)) return false; break;
    case kCondNearer: if (!(context.distance < move.threshold)) return false; break;
    case kCondHigher: if (!(context.height > move.threshold)) return false; break;
    case kCondLower: if (!(context.height < move.threshold)) return false; break;
    default: break;
  }
  if ((flags & kCondEffectLimit) && context.effectCount > move.effectLimit) return false;
  if ((flags & kCondWall) && context.wallContact == 0) return false;
  if ((flags & kCondSpecial0Set) && context.special0 == 0) return false;
  if ((flags & kCondSpecial1Set) && context.special1 == 0) return false;
  if ((flags & kCondSpecial0Clear) && context.special0 != 0) return false;
  if ((flags & kCondSpecial1Clear) && context.special1 != 0) return false;
  return true;
}

bool CommandInterpreter::KeepsMove(const MoveRecord& move, const MoveContext& context, uint32_t excluded,
                                   int32_t ownPosture) const {
  const uint32_t categories = move.categories;
  if (categories & excluded) return false;
  if (Option(10) == 0 && (categories & kMoveCategoryMask) == 0) return false;
  if (Option(15) == 0 && (categories & kMoveCategoryMask) == 0x40) return false;
  if (context.currentMove != nullptr) {
    // Against a running move, a lower level is never kept, and an equal level only when the move
    // needs two or more buttons. For example, buttons 0b0100 give 0b0100 & 0b0011 = 0 and are
    // dropped, while 0b0110 gives 0b0100 and is kept.
    const uint32_t level = move.categories & kMoveLevelMask;
    const uint32_t currentLevel = context.currentMove->categories & kMoveLevelMask;
    if (level < currentLevel) return false;
    if (level == currentLevel) {
      const uint32_t buttons = move.inputMask & kInButtonPart;
      if (buttons == 0 || (buttons & (buttons - 1)) == 0) return false;
    }
  }
  if (context.superCombo < move.minSuperCombo || context.revenge < move.minRevenge) return false;
  if (move.ownPosture != 0 && (move.ownPosture & ownPosture) == 0) return false;
  if (move.opponentPosture != 0 && (move.opponentPosture & context.opponentPosture) == 0) return false;
  if (!ConditionsHold(move, context)) return false;
  const ChargeState* charge = nullptr;
  // A charge move stays while fully charged, or while it is incomplete but still inside the
  // release window; an out-of-range charge index drops it.
  if (StartsWithCharge(move, &charge)) {
    if (charge == nullptr) return false;
    const bool complete = charge->chargeCount >= GetChargeFrames(*charge);
    if (!complete && charge->releaseCount >= charge->def->releaseWindow) return false;
  }
  return true;
}

int32_t CommandInterpreter::SelectMove(MoveChoice* choice, uint32_t slotMask) {
  MoveContext context;
  if (environment_ == nullptr || !environment_->FillMoveContext(player_, &context)) return 0;
  const bool useHoldRelease = context.currentMove == nullptr && context.holdMove != nullptr;
  // While a move chosen from a slot runs, only the continuation slot is searched, whatever
  // slotMask says.
  const uint32_t mask = (sourceSlot_ >= 0 && context.currentMove != nullptr) ? (1u << kContinuationSlot) : slotMask;

  // A CPU is given both ground postures, so moves for either pass the posture filter.
  int32_t ownPosture;
  if (context.inAir) {
    ownPosture = kPostureAir;
  } else if (IsCpu()) {
    ownPosture = kPostureStanding | kPostureCrouching;
  } else {
    ownPosture = (held_[newest_] & kInDown) ? kPostureCrouching : kPostureStanding;
  }
  if (context.stateFlag4) ownPosture |= kPostureFlag4;
  const uint32_t excluded = ExcludedCategories(context);

  MoveCandidates candidates = {};
  candidates.data = &data_;
  candidates.useHoldRelease = useHoldRelease ? 1 : 0;
  // Gathered from the continuation slot down to slot 0, so the continuation list comes first; at
  // most kMaxCandidateLists lists are taken.
  for (int32_t id = kContinuationSlot; id >= 0 && data_.IsValid(); --id) {
    const MoveSlot& slot = slots_[id];
    if (!((mask >> id) & 1u) || slot.listIndex == -1 || slot.list == nullptr) continue;
    if (candidates.listCount == kMaxCandidateLists) break;
    const int32_t count = slot.list->count;
    // At least one element is allocated, so an empty list still gets an array; a failed allocation
    // just leaves that slot out.
    int32_t* moves = new (std::nothrow) int32_t[count > 0 ? count : 1];
    if (moves == nullptr) continue;
    MoveCandidateList& list = candidates.lists[candidates.listCount++];
    list = {moves, 0, slot.listIndex, slot.value, slot.id};
    // Read from the end, so the array holds the kept moves in reverse list order.
    for (int32_t k = count - 1; k >= 0; --k) {
      const int32_t index = data_.GetListMove(slot.list, k);
      const MoveRecord* move = index >= 0 ? data_.GetMove(index) : nullptr;
      if (move != nullptr && KeepsMove(*move, context, excluded, ownPosture)) list.moves[list.count++] = index;
    }
  }

  choice->moveIndex = currentMove_;
  int32_t chosen = 0;
  if (!IsCpu()) {
    chosen = ChooseMatchingMove(choice, candidates, newest_);
  } else if (controller_ != nullptr) {
    chosen = controller_->ChooseMove(choice, &candidates);
  }
  // The candidate arrays live only for this call, so the controller must not keep pointers into
  // them.
  for (int32_t i = 0; i < candidates.listCount; ++i) delete[] candidates.lists[i].moves;

  if (chosen) {
    currentMove_ = choice->moveIndex;
    currentMoveRing_ = newest_;
    sourceSlot_ = choice->slotId;
    // The source slot's list is copied into the continuation slot, so the next selection during
    // this move searches it alone. A choice made from the continuation slot leaves that slot
    // unchanged.
    if (sourceSlot_ >= 0 && sourceSlot_ < kMoveSlotCount && sourceSlot_ != kContinuationSlot) {
      const MoveSlot& source = slots_[sourceSlot_];
      slots_[kContinuationSlot].listIndex = source.listIndex;
      slots_[kContinuationSlot].value = source.value;
      slots_[kContinuationSlot].list = source.list;
    }
  }
  return chosen;
}

// The highest-indexed matching move wins; a move can only be followed by one of higher index.
int32_t CommandInterpreter::ChooseMatchingMove(MoveChoice* choice, const MoveCandidates& candidates,
                                               int32_t index) const {
  // Each take raises choice->moveIndex, so a later match must beat it; the result is the highest
  // matching index. Example: starting at -1, a list holding matches 12 and 8 takes 12 and skips 8,
  // and a later list's matching 15 replaces it. When two lists hold the same index, the first
  // supplies listIndex and slotId.
  int32_t taken = 0;
  for (int32_t l = 0; l < candidates.listCount; ++l) {
    const MoveCandidateList& list = candidates.lists[l];
    for (int32_t k = 0; k < list.count; ++k) {
      const int32_t moveIndex = list.moves[k];
      if (moveIndex <= choice->moveIndex) continue;
      const MoveRecord& move = *data_.GetMove(moveIndex);
      if (MatchInput(index, 0, move.inputMask, move.modeWord, candidates.useHoldRelease != 0, false) != kMatchFound) {
        continue;
      }
      if (move.commandIndex >= 0) {
        const CommandRecord* command = data_.GetCommand(move.commandIndex);
        // A command index that resolves to nothing rejects the move.
        if (command == nullptr || MatchCommand(index, *command) == 0) continue;
      }
      choice->move = &move;
      choice->listIndex = list.listIndex;
      choice->moveIndex = moveIndex;
      choice->buttons = static_cast<int32_t>(move.inputMask & held_[index & 255] & kInButtonPart);
      choice->slotId = list.slotId;
      taken = 1;
    }
  }
  return taken;
}

// ---- requests ----

bool CommandInterpreter::RequestHolds(int32_t code) const {
  const uint32_t held = held_[newest_];
  // On side 1 the forward and back input bits swap roles.
  const uint32_t forward = side_ == 1 ? kInBack : kInForward;
  const uint32_t back = side_ == 1 ? kInForward : kInBack;
  switch (code) {
    case kRequestNeutral: return true;
    case kRequestDown: return held & kInDown;
    case kRequestUp: return held & kInUp;
    case kRequestUpForward: return (held & kInUp) && (held & forward);
    case kRequestUpBack: return (held & kInUp) && (held & back);
    case kRequestForward: return held & forward;
    case kRequestBack: return held & back;
    case kRequestDashForward: return MatchCommand(newest_, ForwardDoubleTapCommand()) != 0;
    case kRequestDashBack: return MatchCommand(newest_, BackDoubleTapCommand()) != 0;
    case kRequestGuardStand: return held & back;
    case kRequestGuardCrouch: return (held & back) && (held & kInDown);
    case kRequestGuardStandFree: return !(held & kInDown);
    case kRequestGuardCrouchFree: return held & kInDown;
    // Holds if, within the last six frames of the 256-entry press ring, Down was pressed or at
    // least two attack buttons were pressed on one frame: attacks 0b0011 give 0b0011 & 0b0010 =
    // 0b0010, which is nonzero.
    case kRequestRecovery:
      for (int32_t i = 0; i < kRecoveryFrames; ++i) {
        const uint32_t pressed = pressed_[(newest_ - i) & 255];
        const uint32_t attacks = pressed & kInAttackButtons;
        if ((pressed & kInDown) || (attacks & (attacks - 1)) != 0) return true;
      }
      return false;
    default: return false;
  }
}

int32_t CommandInterpreter::SelectRequest(uint32_t accepted) {
  struct OptionRemoval {
    int32_t option;
    uint32_t codes;
  };
  static constexpr OptionRemoval kRemovals[] = {
      {0, Bit(1) | Bit(10) | Bit(12)}, {1, Bit(2) | Bit(3) | Bit(4)}, {2, Bit(5)},
      {3, Bit(6)},                     {4, Bit(7)},                   {5, Bit(8)},
  };
  for (const OptionRemoval& removal : kRemovals) {
    if (Option(removal.option) == 0) accepted &= ~removal.codes;
  }
  // Option 6 at 0 strips every guard code, and at 2 tries automatic guard first. At 1 or 2, with
  // option 7 at 0, the free guards become plain ones.
  const int32_t guard = Option(6);
  const uint32_t standOrCrouch = Bit(kRequestGuardStand) | Bit(kRequestGuardCrouch);
  const uint32_t freeGuards = Bit(kRequestGuardStandFree) | Bit(kRequestGuardCrouchFree);
  if (guard == 0) accepted &= ~(standOrCrouch | freeGuards);
  if (guard == 2 && (accepted & standOrCrouch)) {
    const int32_t code = SelectAutoGuard(accepted);
    if (code != -1) return code;
  }
  if ((guard == 1 || guard == 2) && Option(7) == 0) {
    if (Accepts(accepted, kRequestGuardStandFree)) accepted |= Bit(kRequestGuardStand);
    if (Accepts(accepted, kRequestGuardCrouchFree)) accepted |= Bit(kRequestGuardCrouch);
    accepted &= ~freeGuards;
  }
  // If automatic guard finds nothing here, selection goes on.
  if (Option(7) == 2 && (accepted & freeGuards)) {
    const int32_t code = SelectAutoGuard(accepted);
    if (code != -1) return code;
  }
  const int32_t recovery = Option(8);
  if (recovery == 0) accepted &= ~Bit(kRequestRecovery);
  if (recovery == 2 && Accepts(accepted, kRequestRecovery)) return kRequestRecovery;
  // Stand guard tests the same held bit as Back, so dropping Back lets holding back be answered by
  // a guard.
  if (accepted & standOrCrouch) accepted &= ~Bit(kRequestBack);
  return IsCpu() ? SelectRequestCpu(accepted) : SelectRequestHuman(accepted);
}

int32_t CommandInterpreter::SelectRequestHuman(uint32_t accepted) const {
  for (int32_t code : kRequestPriority) {
    if (Accepts(accepted, code) && RequestHolds(code)) return code;
  }
  return -1;
}

int32_t CommandInterpreter::SelectAutoGuard(uint32_t accepted) {
  // Guard kind 0 follows whether the character crouches, 1 forces the stand rule and 2 the crouch
  // rule; any other kind, including -1 without an environment, gives -1.
  const int32_t kind = environment_ != nullptr ? environment_->GetGuardKind(player_) : -1;
  switch (kind) {
    case 0: return environment_->IsCrouching(player_) ? CrouchRule(accepted) : StandRule(accepted);
    case 1: return StandRule(accepted);
    case 2: return CrouchRule(accepted);
    default: return -1;
  }
}

int32_t CommandInterpreter::SelectRequestCpu(uint32_t accepted) {
  // Each setting reads -1 without an environment, which skips every forced choice and goes
  // straight to the controller.
  const int32_t posture = environment_ != nullptr ? environment_->GetModeSetting(0) : -1;
  const int32_t guarding = environment_ != nullptr ? environment_->GetModeSetting(1) : -1;
  const int32_t recovery = environment_ != nullptr ? environment_->GetModeSetting(2) : -1;
  if (posture != 3) {
    if (Accepts(accepted, kRequestRecovery) && recovery == 1) return kRequestRecovery;
    const bool guardOn = (guarding == 1 && environment_->IsRecoveryShort(player_)) || guarding == 2;
    if (guardOn) {
      // Posture 0 guards standing, 1 crouching, and any other follows the current crouch. A guard
      // kind outside 0-2 uses that choice, except under posture 2, which gives no guard.
      const bool crouch = posture == 0 ? false : posture == 1 ? true : environment_->IsCrouching(player_) != 0;
      int32_t code = -1;
      switch (environment_->GetGuardKind(player_)) {
        case 1: code = StandRule(accepted); break;
        case 2: code = CrouchRule(accepted); break;
        case 0: code = crouch ? CrouchRule(accepted) : StandRule(accepted); break;
        default:
          if (posture != 2) code = crouch ? CrouchRule(accepted) : StandRule(accepted);
          break;
      }
      if (code != -1) return code;
    }
    // Posture settings 0-2 name a request code of their own and end the search, giving -1 when
    // that code is not accepted.
    if (posture >= 0 && posture <= 2) return Accepts(accepted, posture) ? posture : -1;
  }
  if (controller_ == nullptr) return -1;
  const int32_t choice = controller_->ChooseRequest(static_cast<int32_t>(accepted));
  // The controller's -1 maps to Neutral when accepted. An unaccepted or out-of-range code falls
  // back to the accepted code that comes last in the priority table; the raw choice is returned
  // only when nothing in the table is accepted.
  if (choice == -1) return Accepts(accepted, kRequestNeutral) ? kRequestNeutral : -1;
  if (choice >= 0 && choice < 32 && Accepts(accepted, choice)) return choice;
  for (int32_t i = kRequestCount - 1; i >= 0; --i) {
    if (Accepts(accepted, kRequestPriority[i])) return kRequestPriority[i];
  }
  return choice;
}

// ---- other queries ----

int32_t CommandInterpreter::IsHoldReleased(const MoveRecord* move, uint32_t mask) {
  // Returns 0 while every bit of the mask is still held and 1 otherwise; an empty mask counts as
  // released.
  if (IsCpu()) return controller_ != nullptr ? controller_->TestHoldRelease(move, mask) : 1;
  if (mask == 0) return 1;
  return (held_[newest_] & mask) == mask ? 0 : 1;
}

int32_t CommandInterpreter::IsHeld(uint32_t mask) const {
  if (IsCpu()) return 0;
  return (held_[newest_] & mask) != 0 ? 1 : 0;
}

int32_t CommandInterpreter::CheckRecentButtons(const uint16_t* record) {
  if (record == nullptr) return 0;
  if (IsCpu()) return controller_ != nullptr ? controller_->GetRecentButtons(record) : 0;
  // Option 9 at 0 never matches, at 2 always does, and at 3 passes Up and Down as MatchInput's
  // exclusion mask.
  const int32_t option = Option(9);
  if (option == 0) return 0;
  if (option == 2) return 1;
  const uint32_t exclusion = option == 3 ? (kInUp | kInDown) : 0;
  for (int32_t i = 0; i < kRecentFrames; ++i) {
    // The ring wraps: newest 3 with i 5 reads entry 254.
    const int32_t index = (newest_ - i) & 255;
    if (MatchInput(index, exclusion, record[0] & kInButtonPart, record[1] & 0x70f0u, false, false) == kMatchFound) {
      return 1;
    }
  }
  return 0;
}

int32_t CommandInterpreter::IsHoldingSide(int32_t side) {
  if (IsCpu()) return controller_ != nullptr ? controller_->IsHoldingSide(side) : 0;
  // Reads kInForward or kInBack as stored, without the side_ swap that RequestHolds applies.
  const uint32_t bit = side == 0 ? kInForward : kInBack;
  return (held_[newest_] & bit) != 0 ? 1 : 0;
}

int32_t CommandInterpreter::GetNewPressKind() {
  if (IsCpu()) return controller_ != nullptr ? controller_->GetNewPressKind() : 0;
  // Bits held now but not on the previous frame; a new direction and a new attack button count 1
  // each, giving 0, 1 or 2.
  const uint32_t fresh = held_[newest_] & ~held_[(newest_ - 1) & 255];
  const bool direction = (fresh & (kInUp | kInDown | kInBack | kInForward)) != 0;
  const bool button = (fresh & kInAttackButtons) != 0;
  return (direction ? 1 : 0) + (button ? 1 : 0);
}

// Switches between 0 and 1 when the last three (to 1) or the first three (to 0) attack buttons
// are pressed or released together.
int32_t CommandInterpreter::UpdateToggle(int32_t value) const {
  if (IsCpu()) return value;
  uint32_t buttons;
  if (value == 0) {
    buttons = kInLastThree;
  } else if (value == 1) {
    buttons = kInFirstThree;
  } else {
    return value;
  }
  // A latch index of -1 means no latched frame, so that side never toggles.
  const bool pressed = pressLatch_.index != -1 && (pressed_[pressLatch_.index] & buttons) == buttons;
  const bool released = releaseLatch_.index != -1 && (released_[releaseLatch_.index] & buttons) == buttons;
  return (pressed || released) ? 1 - value : value;
}
