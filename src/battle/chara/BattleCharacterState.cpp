// The action-state machine of the character: state changes, the per-frame update, request polling,
// the end of scripts, and queued moves with their commitment.
#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CommandInterpreter.h"
#include "battle/vfx/VfxManager.h"

namespace {

// Two frames in the fixed-point time unit. TryCommitMove checks whether state time crossed it
// during this update, and UpdateVulnerability compares recoveryTime_ against it.
constexpr Fixed kTwoFrames = 2 * kFixedOne;
constexpr int32_t kKindStand = 0;
constexpr int32_t kKindCrouch = 1;
constexpr int32_t kKindJumpStart = 5;
constexpr int32_t kKindLand = 6;
constexpr int32_t kKindMove = 16;
constexpr int32_t kKindRevenge = 17;
constexpr int32_t kKindPose = 24;

// Interpreter request code → requested kind and value.
struct RequestKind {
  int32_t kind;
  int32_t value;
};
// Indexed by the code CommandInterpreter::SelectRequest returns; PollStateRequest rejects codes
// outside 0..10. Codes 2 to 4 all request kind 5 and differ only in direction bits: code 3 gives
// value 2 and code 4 gives value 4, which ByDirection later turns into different jump scripts.
constexpr RequestKind kRequestKinds[] = {{0, 0},  {1, 0},  {5, 0},  {5, 2},  {5, 4},  {10, 0},
                                         {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}};

}  // namespace

// step starts at 0, so the result stays 0 unless GetPlayerFrameStep writes it. A non-positive step
// blocks control and makes FrameDown stop counting.
Fixed BattleCharacter::PlayerStep() const {
  Fixed step = 0;
  BattleSystem::Instance().GetPlayerFrameStep(&step, playerIndex_);
  return step;
}

// Every request poll and TryStartMove returns 0 while this holds, so no input can change the state
// during throws, knockout, revenge, a stalled player step or any slow motion.
bool BattleCharacter::IsBlockedForControl() const {
  return IsInThrow() || knockedOut_ || IsInRevenge() || PlayerStep() <= 0 ||
         BattleSystem::Instance().IsAnySlowMotion();
}

void BattleCharacter::AddStatistic(int32_t k) {
  // The statistic is counted once for this player and is dropped when there is no round judge.
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) judge->AddStatistic(playerIndex_, k, 1, 0);
}

int32_t BattleCharacter::ScriptEndKind() const {
  // Yields -1 without a script player or current entry, which falls to the default case of
  // SelectEndState and chooses no end state.
  return scriptPlayer_ != nullptr && scriptPlayer_->HasCurrentEntry() ? scriptPlayer_->GetEntryValueB() : -1;
}

int32_t BattleCharacter::ScriptKind() const {
  return scriptPlayer_ != nullptr && scriptPlayer_->HasCurrentEntry() ? scriptPlayer_->GetEntryValueA() : -1;
}

// Yields 0 when there is no entry.
int32_t BattleCharacter::ScriptLandingValue() const {
  return scriptPlayer_ != nullptr && scriptPlayer_->HasCurrentEntry()
             ? static_cast<int32_t>(scriptPlayer_->GetEntryValueC())
             : 0;
}

void BattleCharacter::ClearCurrentMove() { currentMove_ = {nullptr, nullptr, -1, -1, 0, 0}; }

// windowFlags is left as it was; TryStartMove sets it again whenever it fills a candidate.
void BattleCharacter::ClearCandidate() {
  moveCandidate_.move = nullptr;
  moveCandidate_.listIndex = -1;
  moveCandidate_.slotId = -1;
  moveCandidate_.buttons = 0;
  moveCandidate_.side = -1;
}

// ---- state changes ----

// Step 1 of a state change: a pending reverse flips the facing; returns 1 when the character
// turned (or now faces away).
int32_t BattleCharacter::SettleFacingForState() {
  // A pending reverse always counts as a turn, whatever side the opponent is on.
  if (reverseFacing_) {
    reverseFacing_ = 0;
    SetFacing(1 - facing_);
    return 1;
  }
  SetFacing(facing_);
  // Without a pending reverse, the character counts as turned only when the side it should face
  // differs from its effective facing.
  return sideToFace_ != GetEffectiveFacing() ? 1 : 0;
}

// Facing is settled first, then the requested kind may be rewritten, then the previous kind and
// value are saved and the state is entered. Example: kind 10 while not facing the opponent sets
// stateKind_ to 11 and kind to 9. previousStateKind_ then records 11, and FrameTurnWalking uses
// that to tell which walk input to ignore.
void BattleCharacter::SetState(int32_t kind, int32_t value) {
  turned_ = SettleFacingForState();
  savedAirFlag_ = 0;
  bool resetBlend = false;
  switch (kind) {
    case kKindStand:
    case kKindCrouch:
      // In revenge, standing and crouching are replaced by the revenge kind.
      if (IsInRevenge()) kind = kKindRevenge;
      break;
    case kKindJumpStart:
      // HandleScriptEnd may have overwritten stateKind_ with 0 or 1. Restoring it makes the
      // previous kind saved below the state that actually played before.
      if (scriptEndHandled_) stateKind_ = previousStateKind_;
      FaceOpponent();
      break;
    case kKindLand:
      landingLock_ = 0;
      // The landing lock is only set when landing from a move with a live script entry, and it is
      // at least 3 frames. A landing value of 1 gives 3 frames; a value of 7 gives 7.
      if (stateKind_ == kKindMove && scriptPlayer_ != nullptr && scriptPlayer_->HasCurrentEntry()) {
        const int32_t landing = ScriptLandingValue();
        landingLock_ = FixedFromInt(landing > 3 ? landing : 3);
      }
      break;
    case 10:
    case 11:
      if (!IsFacingOpponent()) {
        stateKind_ = kind == 10 ? 11 : 10;
        kind = 9;
      }
      break;
    case 12:
    case 13:
      FaceOpponent();
      break;
    case kKindMove:
      // From kind 2 a move keeps the current facing. A move chained over a still-running move (not
      // ended, not handled, param not 18 or 19) also keeps it. Otherwise a turned character faces
      // the opponent and the blend is reset.
      if (stateKind_ == 2) break;
      if (stateKind_ == kKindMove && !scriptEnded_ && !scriptEndHandled_ && stateParam_ != 18 && stateParam_ != 19) {
        break;
      }
      if (turned_) {
        FaceOpponent();
        resetBlend = true;
      }
      break;
    case 21:
    case 22:
    // Reaction kinds 21 to 23 set the facing from the hitter, read before the new script plays.
    case 23:
      // The character turns to whatever hit it.
      if (hitter_ != nullptr && hitter_ == opponent_) SetFacing(1 - opponent_->GetAttackFacing());
      else if (hitter_ != nullptr) SetFacing(1 - hitter_->GetFacing());
      else SetFacing(facing_);
      break;
    default:
      break;
  }
  // The previous kind and value are saved before EnterState so entry handlers can read what is
  // being left, such as EnterTurn's frame carry-over and TryCommitMove's chain test.
  previousStateKind_ = stateKind_;
  previousStateValue_ = stateValue_;
  stateKind_ = kind;
  stateValue_ = value;
  EnterState(kind);
  // This is set after EnterState because PlayScript inside the entry handler clears blendReset_.
  if (resetBlend) blendReset_ = 1;
}

// Steps 3 to 6 of a state change: the new state's fields and its entry handler.
void BattleCharacter::EnterState(int32_t kind) {
  stateKind_ = kind;
  stateTime_ = 0;
  previousStateTime_ = 0;
  stateSubStep_ = 0;
  requestedKind_ = -1;
  requestedValue_ = 0;
  stateEntered_ = 1;
  scriptValue_ = 0;
  if (kind != kKindMove) {
    ClearCurrentMove();
    reversalAwarded_ = 0;
  }
  RunEntryHandler(kind);
  // The top bit is set after the entry handler because handlers for kinds 21 and 22 overwrite
  // stateValue_ with the script kind.
  if (IsInRevenge()) stateValue_ |= static_cast<int32_t>(0x80000000u);
  StopStateVoice();
}

// The voice the previous state started stops unless it is one that outlasts a state change
// (kinds 0 and 2, or a throw's voice while the throw lasts).
void BattleCharacter::StopStateVoice() {
  const bool keep = voiceState_ == 0 || voiceState_ == 2 || (voiceState_ == 3 && IsInThrow());
  if (!keep) StopVoiceUnlessThrowing();
}

// param and the action flag are stored before SetState because entry handlers such as kinds 16 and
// 18 to 24 play stateParam_ as their script.
void BattleCharacter::SetStateRequest(int32_t kind, int32_t value, int32_t param, int32_t actionFlag) {
  stateParam_ = param;
  actionStarted_ = actionFlag;
  SetState(kind, value);
}

// The new state is entered without the pre-steps, after the facing is settled.
void BattleCharacter::SilentNeutral() {
  if (reverseFacing_) {
    reverseFacing_ = 0;
    SetFacing(1 - facing_);
  } else {
    SetFacing(facing_);
  }
  previousStateKind_ = stateKind_;
  previousStateValue_ = stateValue_;
  stateValue_ = 0;
  EnterState(IsInRevenge() ? kKindRevenge : kKindCrouch);
}

// Order per frame: script-end handling, then a pending pose, then state time advance, then the
// frame handler. A non-zero result from HandleScriptEnd (a queued move is ready) returns before
// the frame handler runs, but time has already advanced.
int32_t BattleCharacter::UpdateState() {
  int32_t result = HandleScriptEnd();
  // A pose waits until the character stands facing the opponent, unless pendingPoseNow_ forces it.
  // Applying it resets result so the pose's frame handler runs this frame.
  if (pendingPose_ != -1 && (pendingPoseNow_ || (stateKind_ == kKindStand && IsFacingOpponent()))) {
    stateParam_ = pendingPose_;
    pendingPose_ = -1;
    pendingPoseNow_ = 0;
    SetState(kKindPose, 0);
    result = 0;
  }
  previousStateTime_ = stateTime_;
  Fixed step = 0;
  BattleSystem::Instance().GetScaledFrameStep(&step);
  // Time advances by the scaled step, not the player step that FrameDown uses.
  stateTime_ = FixedAddWrap(stateTime_, step);
  if (result != 0) return result;
  result = RunFrameHandler(stateKind_);
  // A handler returns 1 when it changed state. The new state's handler then runs once in the same
  // frame, and its result is returned.
  if (result != 0) result = RunFrameHandler(stateKind_);
  return result;
}

void BattleCharacter::PlayScript(int32_t n) {
  // Player i's scripts are in script player i: a held character plays its opponent's.
  const int32_t own = playerIndex_ & 1;
  // A held character plays from its opponent's script player and never uses the bank offset.
  if (heldByOpponent_) {
    scriptPlayer_ = scriptPlayers_[1 - own];
  } else {
    scriptPlayer_ = scriptPlayers_[own];
    // Example: script 16 with bank 2 looks for 2016 and falls back to 16 when that entry is
    // missing.
    const int32_t banked = n + 1000 * scriptBank_;
    if (scriptBank_ != 0 && scriptPlayer_ != nullptr && scriptPlayer_->HasEntry(banked)) n = banked;
  }
  PlayMotion(n);
  // The end flags are reset so HandleScriptEnd and SetState react only to the new script's end.
  scriptEnded_ = 0;
  scriptEndHandled_ = 0;
  blendReset_ = 0;
}

void BattleCharacter::PlayScriptFrom(int32_t n, Fixed frame) {
  PlayScript(n);
  // Seeking happens after PlayScript because PlayScript selects the player and starts the script
  // from its beginning.
  if (scriptPlayer_ != nullptr) scriptPlayer_->Seek(frame, -kFixedOne);
}

// ---- move lists and requests ----

void BattleCharacter::SetBaseMoveList(int32_t list) {
  // A candidate waiting on base list 4 is protected from list changes. Otherwise the candidate is
  // dropped and the base list gets slot 0 with no window flags.
  if (moveLists_[0].list == 4 && moveCandidate_.move != nullptr) return;
  ClearCandidate();
  if (commandInterpreter_ != nullptr) commandInterpreter_->SetBaseList(list);
  moveLists_[0].list = list;
  moveLists_[0].windowFlags = 0;
  moveLists_[0].slotId = 0;
}

void BattleCharacter::FetchMoveCandidate(int32_t list) {
  if (commandInterpreter_ == nullptr) return;
  // A candidate from a non-base slot is kept as it is. A candidate without any slot makes the base
  // list switch to list instead.
  if (moveCandidate_.move != nullptr && moveCandidate_.slotId != -1 && moveCandidate_.slotId != 0) return;
  if (moveCandidate_.slotId == -1) {
    SetBaseMoveList(list);
    return;
  }
  MoveChoice choice;
  // Only move, list index and slot are replaced; buttons and windowFlags stay from the earlier
  // selection.
  if (commandInterpreter_->ReselectFromBaseList(&choice, list)) {
    moveCandidate_.move = choice.move;
    moveCandidate_.listIndex = choice.listIndex;
    moveCandidate_.slotId = choice.slotId;
  }
}

int32_t BattleCharacter::PollStateRequest(uint32_t mask) {
  // No request can be read while a candidate waits or control is blocked.
  if (moveCandidate_.move != nullptr || IsBlockedForControl()) return 0;
  // Without control, only a mask that includes bit 0 yields a request, and then always kind 0 with
  // value 0.
  if (controlEnabled_ == 0) {
    if ((mask & 1u) == 0) return 0;
    requestedKind_ = 0;
    requestedValue_ = 0;
    return 1;
  }
  requestedKind_ = -1;
  requestedValue_ = 0;
  if (commandInterpreter_ == nullptr) return 0;
  // Bits 9 and 10 are codes 9 and 10, which map to kinds 14 and 15, so those kinds cannot be
  // requested off the ground.
  if (!CanUseGroundCommands()) mask &= ~((1u << 9) | (1u << 10));
  const int32_t code = commandInterpreter_->SelectRequest(mask);
  if (code < 0 || code > 10) return 0;
  requestedKind_ = kRequestKinds[code].kind;
  requestedValue_ = kRequestKinds[code].value;
  return 1;
}

// In kind 22 the poll looks at bits 11 and 12 and ignores a waiting candidate; elsewhere it looks
// at bits 9 and 10. It only ever yields kind 14 or 15 with value 0.
int32_t BattleCharacter::PollGuardRequest() {
  if (!controlEnabled_ || IsBlockedForControl() || !CanUseGroundCommands() || commandInterpreter_ == nullptr) {
    return 0;
  }
  requestedKind_ = -1;
  requestedValue_ = 0;
  if (stateKind_ != 22 && moveCandidate_.move != nullptr) return 0;
  const int32_t code = commandInterpreter_->SelectRequest(stateKind_ == 22 ? 0x1800u : 0x600u);
  if (code == kRequestGuardStand || code == kRequestGuardStandFree) {
    requestedKind_ = 14;
  } else if (code == kRequestGuardCrouch || code == kRequestGuardCrouchFree) {
    requestedKind_ = 15;
  } else {
    return 0;
  }
  return 1;
}

int32_t BattleCharacter::PollRecoveryRequest() {
  if (moveCandidate_.move != nullptr || !controlEnabled_ || IsBlockedForControl() || commandInterpreter_ == nullptr) {
    return 0;
  }
  // A successful recovery request always asks for kind 20 with value 2.
  if (commandInterpreter_->SelectRequest(1u << kRequestRecovery) == kRequestRecovery) {
    requestedKind_ = 20;
    requestedValue_ = 2;
    return 1;
  }
  requestedKind_ = -1;
  requestedValue_ = 0;
  return 0;
}

// ---- end of scripts ----

int32_t BattleCharacter::HandleScriptEnd() {
  // Only acts once per script end, because scriptEnded_ is cleared below.
  if (!scriptEnded_) return 0;
  if (IsInRevenge() && IsOnGround(0)) {
    SetState(kKindRevenge, 0);
    return 0;
  }
  EndCombo();
  SpawnSystemEffect(0);
  int32_t result = 0;
  const int32_t end = ScriptEndKind();
  // End kinds 0 and 1 rewrite stateKind_ directly, without SetState, so no entry handler runs and
  // no script plays. A waiting candidate with no window condition bits returns 1, and UpdateState
  // then skips the frame handler.
  if (end == 0 || end == 1) {
    previousStateKind_ = stateKind_;
    stateKind_ = end;
    if (moveCandidate_.move != nullptr && (moveCandidate_.windowFlags & 7u) == 0) {
      result = 1;
    } else {
      SetBaseMoveList(0);
    }
    neutralCancel_ = 1;
  }
  scriptEnded_ = 0;
  // SetState reads this for kinds 5 and 16 until the next PlayScript clears it.
  scriptEndHandled_ = 1;
  return result;
}

// End kind 2 gives kind 6 once landed. End kinds 0 and 1 give themselves. End kinds 3 and 4 give
// kind 19 with param 32 or 33. End kind 5 gives kind 18 with param equal to the landing value plus
// 26. Except for end kind 2, each needs the script to have ended.
int32_t BattleCharacter::SelectEndState() {
  const int32_t end = ScriptEndKind();
  int32_t kind = -1;
  int32_t param = -1;
  switch (end) {
    case 2:
      if (landed_) kind = kKindLand;
      break;
    case 0:
    case 1:
      if (IsScriptEnded()) kind = end;
      break;
    case 3:
    case 4:
      if (IsScriptEnded()) {
        kind = 19;
        param = end + 29;
      }
      break;
    case 5:
      if (IsScriptEnded()) {
        kind = 18;
        param = ScriptLandingValue() + 26;
      }
      break;
    default:
      break;
  }
  if (kind < 0) return 0;
  stateParam_ = param;
  SetState(kind, 0);
  return 1;
}

// ---- queued moves ----

void BattleCharacter::StartQueuedMove() {
  const MoveCandidate candidate = moveCandidate_;
  if (candidate.move == nullptr || IsInThrow() || knockedOut_ || IsInRevenge()) return;
  // Window flag 0x200 lets the move start even while the character is stopped.
  if ((candidate.windowFlags & 0x200u) == 0 && IsStopped()) return;
  bool cancelOk = false;
  // The continuation slot always cancels. Base slot 0 needs neutralCancel_. Any other slot needs
  // one of cancel windows 0 to 14 to be active with the candidate's list index.
  if (candidate.slotId == kContinuationSlot) {
    cancelOk = true;
  } else if (candidate.slotId == 0) {
    cancelOk = neutralCancel_ != 0;
  } else {
    for (int32_t i = 14; i >= 0 && !cancelOk; --i) {
      cancelOk = cancelWindows_[i].active && cancelWindows_[i].listIndex == candidate.listIndex;
    }
  }
  if (!cancelOk) return;
  const uint32_t f = candidate.windowFlags;
  const uint32_t w = GetConditionFlags(0);
  // With no condition bits the move always connects. Bits 1 and 2 need the same bit in the
  // condition flags, and bit 4 needs both of those condition bits clear. Examples: f=2, w=2
  // connects; f=4, w=1 does not; f=4, w=0 does.
  const bool connects = (f & 7u) == 0 || (f & 3u & w) != 0 || ((f & 4u) && (w & 3u) == 0);
  if (!connects) return;
  if (f & 0x200u) {
    SetStopTimer(0);
    SetShakeTimer(0);
  }
  int32_t script = candidate.move->scriptNumber;
  // Category 0x400 moves offset their script by the player setup's word120.
  if (candidate.move->categories & 0x400u) {
    const BattlePlayerSetup* setup = BattleSystem::Instance().GetPlayerSetup(playerIndex_);
    if (setup != nullptr) script += setup->word120;
  }
  // Read before currentMove_ is replaced. The blend reset comes after SetState because PlayScript
  // clears blendReset_.
  const bool hadMove = currentMove_.playing != nullptr;
  currentMove_ = {candidate.move, candidate.move, candidate.listIndex, candidate.slotId, candidate.buttons, 0};
  ClearCandidate();
  // A negative script still records the move and drops the candidate, but no state change happens.
  if (script < 0) return;
  stateParam_ = script;
  SetState(kKindMove, 0);
  if (hadMove) blendReset_ = 1;
}

// Called from EnterMove with state time 0, where only a chained move or a computer player commits,
// and again each move frame. Example: previous time 1.5 and time 2.25 frames crosses two frames
// and commits.
void BattleCharacter::TryCommitMove() {
  if (currentMove_.starting == nullptr) return;
  const bool chained = previousStateKind_ == kKindMove;
  const bool reachedTwo = previousStateTime_ < kTwoFrames && stateTime_ >= kTwoFrames;
  const bool computer = !BattleSystem::Instance().IsHuman(playerIndex_);
  if (!chained && !reachedTwo && !computer) return;
  // Base list -1 drops the candidate unless base list 4 holds one, and neutral cancelling is
  // closed for the committed move.
  SetBaseMoveList(-1);
  neutralCancel_ = 0;
  CommitMove();
}

// Statistic of a committed move by its category flags, the first match winning.
static int32_t MoveStatistic(uint32_t flags) {
  if (flags & 0x200u) return 14;
  if (flags & 0x100u) return 13;
  if (flags & 0x80u) return 11;
  if (flags & 0x400u) return 17;
  if (flags & 0x800u) return 16;
  if ((flags & 0x3c0u) == 0x40u) return 15;
  if ((flags & 0x1fc000u) == 0) return 10;
  if (flags & 0x8000u) return 1;
  if (flags & 0x40000u) return 4;
  if (flags & 0x80000u) return 5;
  return -1;
}

// The effect, voice and sound the move's first frame asked for play once the move is committed.
void BattleCharacter::IssuePendingMoveOutputs() {
  // -1 means nothing is pending. Each output is reset after it plays, so a move's outputs play
  // once.
  if (pendingMoveEffect_ != -1) {
    auto* vfx = static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx));
    const uint8_t zeroed[32] = {};
    if (vfx != nullptr) vfx->PlayEventList(pendingMoveEffect_, zeroed, this);
    pendingMoveEffect_ = -1;
  }
  if (pendingMoveVoice_ != -1) {
    StopVoiceForMove();
    PlayVoiceCue(pendingMoveVoice_);
    pendingMoveVoice_ = -1;
  }
  if (pendingMoveSound_ != -1) {
    uint32_t handle;
    PlaySoundCue(pendingMoveSound_, &handle, nullptr, 0);
    pendingMoveSound_ = -1;
  }
}

void BattleCharacter::CommitMove() {
  // The interpreter is told even when no move is starting.
  if (commandInterpreter_ != nullptr) commandInterpreter_->EndMove(currentMove_.starting);
  if (currentMove_.starting == nullptr) return;
  IssuePendingMoveOutputs();
  ApplySuperMoveScale();
  const int32_t superComboCost = currentMove_.starting->superComboCost;
  // A positive super cost is spent and a negative one is added back as gain. The revenge cost can
  // only be spent.
  if (superComboCost > 0) SubtractSuper(FixedFromInt(superComboCost), 0);
  if (superComboCost < 0) AddSuper(FixedFromInt(-superComboCost), 0, 0);
  const int32_t revengeCost = currentMove_.starting->revengeCost;
  if (revengeCost > 0) SubtractRevenge(FixedFromInt(revengeCost));
  const int32_t statistic = MoveStatistic(currentMove_.starting->categories);
  if (statistic >= 0) AddStatistic(statistic);
  // Statistic 17 against a computer opponent also counts statistic 18.
  if (statistic == 17 && opponent_ != nullptr && !BattleSystem::Instance().IsHuman(opponent_->playerIndex_)) {
    AddStatistic(18);
  }
  // playing, buttons and released stay, for UpdateHoldRelease and FrameStand's category 0x400
  // check.
  currentMove_.starting = nullptr;
  currentMove_.listIndex = -1;
  currentMove_.slotId = -1;
}

// The defaults are set first and each later step can only clear masks, so holding the opponent
// wins over everything.
void BattleCharacter::UpdateVulnerability() {
  vulnerabilityMasks_[0] = 15;
  vulnerabilityMasks_[1] = 0x7777F;
  vulnerabilityMasks_[2] = 7;
  vulnerabilityMasks_[3] = 0x7777F;
  RunVulnerabilityHandler();
  if (recoveryTime_ < kTwoFrames) vulnerabilityMasks_[2] = 0;
  if (holdingOpponent_) vulnerabilityMasks_[1] = vulnerabilityMasks_[2] = vulnerabilityMasks_[3] = 0;
}

void BattleCharacter::RunVulnerabilityHandler() {
  // Clears masks for a landing that follows reaction kind 21 before neutral cancelling reopens,
  // and for kinds 19 and 23 during revenge.
  const bool clear = (stateKind_ == kKindLand && previousStateKind_ == 21 && neutralCancel_ == 0) ||
                     ((stateKind_ == 19 || stateKind_ == 23) && IsInRevenge());
  if (clear) vulnerabilityMasks_[1] = vulnerabilityMasks_[2] = vulnerabilityMasks_[3] = 0;
}

// ---- the character's use of its interpreter each frame ----

int32_t BattleCharacter::TryStartMove() {
  if (commandInterpreter_ == nullptr || !controlEnabled_ || IsBlockedForControl()) return 0;
  uint32_t mask = 0;
  // Bit k is set for each move list that has a slot, so only those lists can offer a move.
  for (int32_t k = 0; k < 16; ++k) {
    if (moveLists_[k].slotId != -1) mask |= 1u << k;
  }
  MoveChoice choice;
  if (!commandInterpreter_->SelectMove(&choice, mask)) return 0;
  moveCandidate_.move = choice.move;
  moveCandidate_.listIndex = choice.listIndex;
  moveCandidate_.slotId = choice.slotId;
  moveCandidate_.buttons = choice.buttons;
  moveCandidate_.windowFlags = 0;
  // When several lists share the chosen slot, the last one's window flags win.
  for (int32_t k = 0; k < 16; ++k) {
    if (moveLists_[k].slotId == choice.slotId) moveCandidate_.windowFlags = moveLists_[k].windowFlags;
  }
  moveCandidate_.side = sideToFace_;
  return 1;
}

void BattleCharacter::UpdateHoldRelease() {
  // Once released, the move stays released until FrameStand clears currentMove_.
  if (currentMove_.released || currentMove_.playing == nullptr || commandInterpreter_ == nullptr) return;
  if (PlayerStep() <= 0 || BattleSystem::Instance().IsAnySlowMotion()) return;
  // Losing control counts as a release.
  if (!controlEnabled_) {
    currentMove_.released = 1;
    return;
  }
  currentMove_.released =
      commandInterpreter_->IsHoldReleased(currentMove_.playing, static_cast<uint32_t>(currentMove_.buttons));
}
