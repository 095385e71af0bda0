// The entry and frame handlers of the 25 action-state kinds.
#include <cmath>
#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CommandInterpreter.h"
#include "battle/chara/DamageData.h"
#include "battle/vfx/VfxManager.h"
#include "graphics/model/Motion.h"

namespace {

// kAllRequests covers bits 0 to 10, which are all 11 codes. kTurnRequests, bits 0 to 8, leaves out
// guard codes 9 and 10. kJumpRequests is bits 3 and 4, so codes 3 and 4, the jumps with values 2
// and 4.
constexpr int32_t kAllRequests = 2047;
constexpr int32_t kTurnRequests = 511;
constexpr int32_t kJumpRequests = 24;
// Common event list of the dust kicked up by a foot dragged over the floor.
constexpr int32_t kEventListReactionDust = 128;
constexpr float kReactionDustHeight = 0.15f;

// Scripts by the jump's direction bits (0, 2, 4).
int32_t ByDirection(int32_t value, int32_t neutral, int32_t first, int32_t second) {
  // Only bits 1 and 2 are read. A value of 6, with both bits set, gives the neutral script.
  switch (value & 6) {
    case 2: return first;
    case 4: return second;
    default: return neutral;
  }
}

// Attribute class of a move's script → the script value of the move.
constexpr int32_t kClassValues[14] = {0, 0, 2, 18, 34, 66, 4, 20, 36, 68, 8, 24, 40, 72};

}  // namespace

// The reaction's movement from the hit's damage row: an airborne reaction is launched on the
// row's arc; a grounded one slides back over the row's distance (the first arc vector's w) in the
// row's frames, which are also how long the reaction holds.
void BattleCharacter::StartHitArc(int32_t kind) {
  const DamageRow* row = hitRowRecord_;
  if (row == nullptr) return;
  const Vec4 velocity = {row->arc[0], row->arc[1], row->arc[2], 0.0f};
  const Vec4 acceleration = {row->arcSecond[0], row->arcSecond[1], row->arcSecond[2], 0.0f};
  // An airborne reaction is launched. Outside kind 23 it sets sub-step 1, so FrameReaction skips
  // the slide phase and goes straight to end-state selection.
  if (kind == 23 || ScriptKind() == 2) {
    stateSubStep_ = kind == 23 ? stateSubStep_ : 1;
    ApplyLaunch(velocity, acceleration);
    return;
  }
  stateSubStep_ = 0;
  // A row with 0 or 1 frames still slides and holds for 1 frame.
  const int32_t frames = row->reactionFrames > 1 ? row->reactionFrames : 1;
  StartSlide(static_cast<float>(frames), row->arc[3]);
  reactionTime_ = FixedFromInt(frames);
}

// Gives list 1 for neutral, 2 for bit 2 and 3 for bit 4, the range FrameJumpStart treats as
// already set.
int32_t BattleCharacter::DirectionList() const { return ByDirection(stateValue_, 1, 2, 3); }

// ---- entries ----

void BattleCharacter::EnterNeutral(int32_t script) {
  SetBaseMoveList(0);
  neutralCancel_ = 1;
  PlayScript(script);
}

void BattleCharacter::EnterTurn(int32_t script) {
  SetBaseMoveList(0);
  neutralCancel_ = 1;
  Fixed frame = 0;
  // Switching between turn kinds 7 to 9 continues at the old script's frame instead of restarting;
  // any other previous kind starts at frame 0.
  const bool fromTurn = previousStateKind_ == 7 || previousStateKind_ == 8 || previousStateKind_ == 9;
  if (fromTurn && scriptPlayer_ != nullptr) scriptPlayer_->GetFrame(&frame);
  PlayScriptFrom(script, frame);
}

void BattleCharacter::EnterWalk(int32_t script, int32_t statistic) {
  SetBaseMoveList(0);
  neutralCancel_ = 1;
  PlayScript(script);
  MatchWalkPlaybackSpeed();
  AddStatistic(statistic);
}

// The walk's steps keep pace with the ground it covers: the script speed becomes the movement
// track's speed over the distance the walking motion's root travels per script frame.
void BattleCharacter::MatchWalkPlaybackSpeed() {
  // Uses the first layer-0 motion of the entry.
  Motion* motion = LayerMotionPlayer();
  if (motion == nullptr || scriptPlayer_ == nullptr || !scriptPlayer_->HasCurrentEntry()) return;
  const int32_t entry = GetScriptEntryIndex();
  const ScriptTrack* motions = FindScriptTrack(entry, kTrackMotion);
  const ScriptTrack* movement = FindScriptTrack(entry, kTrackMovement);
  if (motions == nullptr || movement == nullptr || movement->rangeCount == 0) return;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(motions) + motions->dataOffset;
  int32_t animation = -1;
  for (int32_t j = 0; j < motions->rangeCount && animation < 0; ++j) {
    ScriptMotionElement element;
    std::memcpy(&element, data + j * sizeof element, sizeof element);
    if (element.layer == 0) animation = element.motion;
  }
  if (animation < 0 || !motion->SetAnimation(animation)) return;
  Vec4 start = {};
  motion->SetFrame(0);
  if (motion->Update() != 0) {
    // The start is node row 1 of the skeleton's base node at frame 0, or the origin when the
    // update or node lookup fails.
    const int32_t base = motion->GetSkeleton().BaseNode();
    if (base >= 0 && base < motion->NodeCount()) start = motion->NodeRows(base)[1];
  }
  Vec4 end;
  motion->GetRootEndPosition(end);
  Fixed length = 0;
  scriptPlayer_->GetLength(&length);
  const float frames = FixedToFloat(length);
  const float dx = end.x - start.x;
  const float dz = end.z - start.z;
  // Example: the root travels 30 units over 60 frames, so d=0.5; a track velocity of 0.25 then
  // gives speed 0.5. A d that is non-positive or NaN, or a speed that is not below 32767, leaves
  // the speed unchanged.
  const float d = frames > 0.0f ? std::sqrt(dx * dx + dz * dz) / frames : 0.0f;
  if (!(d > 0.0f)) return;
  MovementRecord record;
  std::memcpy(&record, reinterpret_cast<const uint8_t*>(movement) + movement->dataOffset, sizeof record);
  const float speed = std::fabs(record.velocityX) / d;
  if (!(speed < 32767.0f)) return;
  scriptPlayer_->SetSpeed(FixedFromFloat(speed));
}

void BattleCharacter::EnterMove() {
  // Cleared before PlayScript so that only this move's first frame can request outputs for
  // IssuePendingMoveOutputs.
  pendingMoveEffect_ = -1;
  pendingMoveVoice_ = -1;
  pendingMoveSound_ = -1;
  neutralCancel_ = 1;
  actionStarted_ = 0;
  PlayScript(stateParam_);
  int32_t hitClass = 0;
  if (scriptPlayer_ != nullptr && scriptPlayer_->HasCurrentEntry()) hitClass = (scriptPlayer_->GetEntryAttributes() >> 4) & 0xf;
  scriptValue_ = hitClass < 14 ? kClassValues[hitClass] : 0;
  // Classes whose value has a bit in 0x70 (3 to 5, 7 to 9, 11 to 13), started within one frame of
  // recovery, earn bonus 2 as a reversal.
  if (reversalAwarded_ == 0 && stateKind_ == 16 && (scriptValue_ & 0x70) != 0 && recoveryTime_ < kFixedOne) {
    reversalAwarded_ = 1;
    if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) judge->AwardBonus(playerIndex_, 2);
  } else {
    reversalAwarded_ = 0;
  }
  scriptScale_ = kFixedOne;
  // scriptIndex_ wraps from 255 to 0.
  scriptIndex_ = (scriptIndex_ + 1) & 0xff;
  // Commits at once only when chaining from another move or for a computer player.
  TryCommitMove();
}

void BattleCharacter::RunEntryHandler(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      EnterNeutral(kind);
      EndCombo();
      break;
    case 2:
      PlayScript(ByDirection(stateValue_, 5, 8, 11));
      stateSubStep_ = 0;
      AddStatistic(1);
      break;
    case 3:
      EnterNeutral(2);
      AddStatistic(0);
      break;
    case 4: EnterNeutral(3); break;
    case 5:
      PlayScript(ByDirection(stateValue_, 4, 7, 10));
      // Bit 8 marks a jump started within one frame of recovery.
      if (recoveryTime_ < kFixedOne) stateValue_ |= 8;
      break;
    case 6: {
      SetBaseMoveList(0);
      float vx = GetMovementBody()->GetVelocity().x;
      if (IsMirrored()) vx = -vx;
      // Example: a mirrored character moving at velocity x -0.05 uses 0.05, so it plays script 9.
      // Values between -0.02 and 0.02 play script 6.
      PlayScript(vx > 0.02f ? 9 : vx < -0.02f ? 12 : 6);
      break;
    }
    case 7: EnterTurn(13); break;
    case 8: EnterTurn(14); break;
    case 9: EnterTurn(15); break;
    case 10: EnterWalk(16, 2); break;
    case 11: EnterWalk(17, 3); break;
    case 12:
    case 13:
      SetBaseMoveList(-1);
      neutralCancel_ = 0;
      PlayScript(kind == 12 ? 18 : 19);
      AddStatistic(kind == 12 ? 4 : 5);
      break;
    case 14: EnterNeutral(21); break;
    case 15: EnterNeutral(24); break;
    case 16: EnterMove(); break;
    case 17:
      SetBaseMoveList(-1);
      neutralCancel_ = 0;
      PlayScript(48);
      SetStunState(2);
      stateSubStep_ = 0;
      EndCombo();
      break;
    case 19:
      SetBaseMoveList(-1);
      neutralCancel_ = 0;
      PlayScript(stateParam_);
      // An earlier down time is kept; a zero or negative one becomes 20 frames.
      if (downTime_ <= 0) downTime_ = FixedFromInt(20);
      AddStatistic(38);
      break;
    case 18:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      // SetState cleared savedAirFlag_. Only kinds 21 and 23 record whether the character is in
      // the air; the other kinds keep the cleared value.
      savedAirFlag_ = (kind == 21 || kind == 23) ? IsInAir(0) : savedAirFlag_;
      SetBaseMoveList(-1);
      neutralCancel_ = 0;
      PlayScript(stateParam_);
      if (kind == 18) blendReset_ = 1;
      if (kind == 21 || kind == 22 || kind == 23) StartHitArc(kind);
      // For kinds 21 and 22, stateValue_ becomes the script kind before EnterState adds the
      // revenge bit.
      if (kind == 21 || kind == 22) stateValue_ = ScriptKind();
      if (kind == 22) AddStatistic(6);
      if (kind == 20) EndCombo();
      break;
    default:
      break;
  }
}

// ---- per-frame ----

int32_t BattleCharacter::ApplyRequest(int32_t kind, int32_t value) {
  // Toggling the pending reverse lets SetState's facing settle either flip to the opponent or
  // cancel a flip already pending.
  if ((kind == 12 || kind == 13) && !IsFacingOpponent()) reverseFacing_ = !reverseFacing_;
  SetState(kind, value);
  return 1;
}

// Crouch requests become the crouch transition or the crouching turn; stand requests (where the
// caller says so) the rise or the standing turn.
int32_t BattleCharacter::CommonRequest(int32_t kind, int32_t value, bool standBecomesTurn) {
  const bool facing = IsFacingOpponent() != 0;
  // Example: a crouch request becomes kind 3 when facing and kind 8 when not.
  if (kind == 1) kind = facing ? 3 : 8;
  if (kind == 0 && standBecomesTurn) kind = facing ? 4 : 7;
  return ApplyRequest(kind, value);
}

int32_t BattleCharacter::FrameStand(int32_t self, int32_t script, int32_t turnKind) {
  // From stand (self 0), a crouch request becomes kind 3 or 8. From crouch (self 1), a stand
  // request becomes kind 4 or 7.
  if (PollStateRequest(kAllRequests) && requestedKind_ != self) {
    int32_t kind = requestedKind_;
    const bool facing = IsFacingOpponent() != 0;
    if (self == 0 && kind == 1) kind = facing ? 3 : 8;
    if (self == 1 && kind == 0) kind = facing ? 4 : 7;
    return ApplyRequest(kind, requestedValue_);
  }
  // While facing the opponent, or during a category 0x400 move, the idle script loops at each end
  // and the finished move is dropped. Otherwise the character turns.
  const bool keepsFacing = currentMove_.playing != nullptr && (currentMove_.playing->categories & 0x400u);
  if (IsFacingOpponent() || keepsFacing) {
    if (!IsScriptEnded()) return 0;
    if (reverseFacing_) {
      reverseFacing_ = 0;
      SetFacing(1 - facing_);
    }
    currentMove_.playing = nullptr;
    currentMove_.listIndex = -1;
    currentMove_.slotId = -1;
    currentMove_.buttons = 0;
    currentMove_.released = 0;
    PlayScript(script);
    return 1;
  }
  SetState(turnKind, 0);
  return 1;
}

int32_t BattleCharacter::FrameJumpStart() {
  // The direction list is set once state time is non-zero and stays for the rest of the jump
  // start.
  if (moveLists_[0].list < 1 || moveLists_[0].list > 3) {
    if (stateTime_ == 0) return 0;
    SetBaseMoveList(DirectionList());
    neutralCancel_ = 0;
  }
  // A direction can still be chosen while no direction bit is set; the candidate is then fetched
  // again from the new direction's list.
  if ((stateValue_ & 6) == 0 && PollStateRequest(kJumpRequests)) {
    stateValue_ = (stateValue_ & ~6) | (requestedValue_ & 6);
    FetchMoveCandidate(DirectionList());
  }
  if (IsScriptEnded()) SetState(2, stateValue_);
  return 0;
}

int32_t BattleCharacter::FrameTurnWalking() {
  if (PollStateRequest(kAllRequests)) {
    int32_t kind = requestedKind_;
    const int32_t before = previousStateKind_;
    // previousStateKind_ is the walk kind SetState recorded, so the same walk input keeps turning.
    // After kind 10, guard requests are ignored; otherwise they, and stand or crouch, become turns
    // 7 or 8, which drop any pending reverse.
    if ((kind == 10 && before == 11) || (kind == 11 && before == 10)) kind = -1;
    if (kind == 14) kind = before == 10 ? -1 : 7;
    if (kind == 15) kind = before == 10 ? -1 : 8;
    if (kind == 0) kind = 7;
    if (kind == 1) kind = 8;
    if (kind == 7 || kind == 8) reverseFacing_ = 0;
    if (kind >= 0) {
      SetState(kind, requestedValue_);
      return 1;
    }
  }
  if (!IsScriptEnded()) return 0;
  SetState(0, 0);
  return 1;
}

int32_t BattleCharacter::FrameWalk(int32_t self, int32_t other) {
  const bool facing = IsFacingOpponent() != 0;
  if (PollStateRequest(kAllRequests)) {
    // The same walk while facing keeps walking. The other walk while not facing turns in walking.
    // Anything else goes through CommonRequest without turning stand into a turn.
    if (facing && requestedKind_ == self) return 0;
    if (!facing && requestedKind_ == other) {
      SetState(9, 0);
      return 1;
    }
    return CommonRequest(requestedKind_, requestedValue_, false);
  }
  if (facing) return 0;
  SetState(9, 0);
  return 1;
}

int32_t BattleCharacter::FrameGuard(int32_t self) {
  if (PollStateRequest(kAllRequests) && requestedKind_ != self) {
    // A stand request becomes a rise or turn only from crouching guard 15.
    return CommonRequest(requestedKind_, requestedValue_, self == 15);
  }
  if (IsFacingOpponent()) return 0;
  // Losing facing turns standing guard into kind 7 and crouching guard into kind 8.
  SetState(self == 14 ? 7 : 8, 0);
  return 1;
}

int32_t BattleCharacter::FrameReaction() {
  if (stateSubStep_ == 0) {
    PlayReactionDust();
    // Sub-step 0 slides with dust until the reaction time set by StartHitArc. Then normal script
    // speed returns and the end state is checked every frame.
    if (stateTime_ >= reactionTime_) {
      SpawnSystemEffect(0);
      if (scriptPlayer_ != nullptr) scriptPlayer_->SetSpeed(kFixedOne);
      stateSubStep_ = 1;
    }
  }
  return stateSubStep_ == 1 ? SelectEndState() : 0;
}

// Dust under the feet of a character pushed back along the floor: on every new whole frame whose
// bit 1 is clear (1, 4, 5, 8, 9 ...) while a foot is near the ground. The dust trails behind the
// slide, so the list plays as if the character faced the other way.
void BattleCharacter::PlayReactionDust() {
  const int32_t frame = FixedToInt(stateTime_);
  if (frame <= FixedToInt(previousStateTime_) || (frame & 2) != 0) return;
  // The lower of foot points 10 and 18 decides whether dust plays.
  const float feet = points_[10].y < points_[18].y ? points_[10].y : points_[18].y;
  if (!(feet < kReactionDustHeight)) return;
  auto* vfx = static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx));
  if (vfx == nullptr) return;
  const uint8_t zeroed[32] = {};
  const int32_t facing = facing_;
  const int32_t mirrored = mirrored_;
  // Facing and mirroring are swapped only for this call and restored right after.
  facing_ = 1 - facing;
  mirrored_ = facing_ == 1;
  vfx->PlayEventList(kEventListReactionDust, zeroed, this);
  facing_ = facing;
  mirrored_ = mirrored;
}

int32_t BattleCharacter::FrameFall() {
  const int32_t end = ScriptEndKind();
  const int32_t frame = FixedToInt(stateTime_);
  // Recovery can be requested only in frames 1 to 6 of the fall. It plays script 35 after end kind
  // 4 and 34 otherwise, and earns bonus 3 unless player option 8 is 2.
  if (frame > 0 && frame <= 6 && PollRecoveryRequest()) {
    stateParam_ = end == 4 ? 35 : 34;
    SetState(requestedKind_, requestedValue_);
    if (BattleSystem::Instance().GetPlayerOption(playerIndex_, 8) != 2) {
      if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) judge->AwardBonus(playerIndex_, 3);
    }
    return 1;
  }
  if (!IsScriptEnded()) return 0;
  // Without recovery, the down state gets param 32 for end kind 3, 33 for end kind 4, and 0
  // otherwise.
  stateParam_ = end == 3 ? 32 : end == 4 ? 33 : 0;
  SetState(19, 0);
  return 1;
}

int32_t BattleCharacter::FrameDown() {
  // A knocked-out character stays down.
  if (knockedOut_) return 0;
  downTime_ = FixedSubWrap(downTime_, PlayerStep());
  if (downTime_ > 0) return 0;
  downTime_ = 0;
  const int32_t end = ScriptEndKind();
  // Rising plays script 35 after end kind 4 and 34 after any other end kind.
  stateParam_ = 34 + ((end == 3 || end == 4) ? end - 3 : 0);
  SetState(20, 0);
  return 1;
}

// Returns 1 when the state changed, so UpdateState runs the handler once more.
int32_t BattleCharacter::RunFrameHandler(int32_t kind) {
  switch (kind) {
    case 0: return FrameStand(0, 0, 7);
    case 1: return FrameStand(1, 1, 8);
    case 2:
      // Landing is only accepted after vertical velocity has turned negative once.
      if (stateSubStep_ == 0 && GetMovementBody()->GetVelocity().y < 0.0f) stateSubStep_ = 1;
      if (stateSubStep_ == 1 && landed_) {
        SetState(6, 0);
        return 1;
      }
      return 0;
    case 3:
      if (PollStateRequest(kAllRequests) && requestedKind_ != 1) return CommonRequest(requestedKind_, requestedValue_, true);
      if (!IsFacingOpponent()) {
        SetState(8, 0);
        return 1;
      }
      if (!IsScriptEnded()) return 0;
      requestedKind_ = 1;
      requestedValue_ = 0;
      SetState(1, 0);
      return 1;
    case 4:
      if (PollStateRequest(kAllRequests) && requestedKind_ != 0) return CommonRequest(requestedKind_, requestedValue_, false);
      if (!IsFacingOpponent()) {
        SetState(7, 0);
        return 1;
      }
      if (!IsScriptEnded()) return 0;
      SetState(0, 0);
      return 1;
    case 5: return FrameJumpStart();
    case 6:
      // After a reaction landing, from the second frame on, cancelling reopens and any request
      // except stand or crouch applies.
      if (stateTime_ > 0 && previousStateKind_ == 21) {
        neutralCancel_ = 1;
        if (PollStateRequest(kAllRequests) && requestedKind_ != 0 && requestedKind_ != 1) {
          return ApplyRequest(requestedKind_, requestedValue_);
        }
        if (!IsFacingOpponent()) {
          SetState(8, 0);
          return 1;
        }
      }
      if (!IsScriptEnded()) return 0;
      SilentNeutral();
      return 1;
    case 7:
      // A crouch request during the standing turn becomes the crouching turn and drops the pending
      // reverse.
      if (PollStateRequest(kTurnRequests) && requestedKind_ != 0) {
        int32_t next = requestedKind_;
        if (next == 1) {
          next = 8;
          reverseFacing_ = 0;
        }
        SetState(next, requestedValue_);
        return 1;
      }
      if (!IsScriptEnded()) return 0;
      SetState(0, 0);
      return 1;
    case 8:
      if (PollStateRequest(kTurnRequests) && requestedKind_ != 1) {
        int32_t next = requestedKind_;
        if (next == 0) {
          next = 7;
          reverseFacing_ = 0;
        }
        SetState(next, requestedValue_);
        return 1;
      }
      if (!IsScriptEnded()) return 0;
      SilentNeutral();
      return 1;
    case 9: return FrameTurnWalking();
    case 10: return FrameWalk(10, 11);
    case 11: return FrameWalk(11, 10);
    case 12:
    case 13:
    case 20:
      // Kinds 12, 13 and 20 return to stand when their script ends.
      if (!IsScriptEnded()) return 0;
      SetState(0, 0);
      return 1;
    case 14: return FrameGuard(14);
    case 15: return FrameGuard(15);
    case 16:
      TryCommitMove();
      return SelectEndState();
    case 17:
      if (stateSubStep_ == 0) {
        // Revenge waits while the fight is running, then plays script 49 once and returns to stand
        // when it ends.
        if (BattleSystem::Instance().IsFighting()) return 0;
        PlayScript(49);
        stateSubStep_ = 1;
        return 0;
      }
      if (!IsScriptEnded()) return 0;
      SetState(0, 0);
      return 1;
    case 18: return FrameFall();
    case 19: return FrameDown();
    case 21:
    case 22: return FrameReaction();
    case 23:
      if (!landed_) return 0;
      // Example: param 29 gives 29 % 3 + 26 = 28, so falls use scripts 26 to 28.
      stateParam_ = stateParam_ % 3 + 26;
      SetState(18, 0);
      return 1;
    case 24: return SelectEndState();
    default: return 0;
  }
}
