// The character's per-frame timers and recovery estimate, following a throwing partner, the
// forwarding of its events to the round judge and the HUD, and the predicates the action-state
// code asks.
#include <cmath>

#include "battle/BattleSystem.h"
#include "battle/HudCockpit.h"
#include "battle/HudManager.h"
#include "battle/HudMessage.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "graphics/model/Motion.h"

namespace {

constexpr int32_t kStatisticMinimum = 39;
constexpr int32_t kStatisticKeepMinimum = 3;
constexpr int32_t kQuickRecoveryMoveList = 4;

}  // namespace

// Runs once a frame with this player's own frame step. The stop timer ticks first, so recovery
// time and the landing lock below stay frozen on any frame where the stop is still running after
// that tick.
void BattleCharacter::AdvanceTimers() {
  Fixed step;
  BattleSystem::Instance().GetPlayerFrameStep(&step, playerIndex_);
  stateEntered_ = 0;
  TickStopTimer(step);
  UpdateShakeOffset(step);
  // The gauge rules of the fight phase run with the battle's global step.
  Fixed globalStep;
  BattleSystem::Instance().GetPlayerFrameStep(&globalStep, -1);
  UpdateGauges(globalStep);
  if (!stopTimer_.running) {
    UpdateRecoveryTime(step);
    // The landing lock counts down by the step and never goes below zero; a lock of 0.5 with a
    // step of 1.0 becomes 0, not -0.5. CanUseGroundCommands refuses while it is above zero.
    landingLock_ = landingLock_ - step > 0 ? landingLock_ - step : 0;
  }
}

// Estimates how many frames remain before the character can act again. It starts from the whole
// frames left on the stop timer. Unless a neutral cancel is set, script entry value B picks what
// gets added: 2 adds the time for a falling arc to reach the ground, 3 to 5 count as 1000 frames,
// and any other value adds the frames left in the current motion at the script speed.
void BattleCharacter::UpdateRecoveryEstimate() {
  Fixed stop;
  GetStopTimer(&stop);
  // The shift keeps only the integer part of the fixed-point stop timer, so a partial frame is
  // dropped.
  double frames = static_cast<double>(stop >> 16);
  if (!neutralCancel_) {
    const int32_t kind = GetScriptEntryValueB();
    if (kind == 2) {
      const float a = 0.5f * movement_.GetEffectiveAcceleration().y;
      // With no vertical acceleration the floor point never comes down, so the estimate is set far
      // off.
      if (a == 0.0f) {
        frames = 1000.0;
      } else {
        // Frames until the floor point comes down to the ground: the larger root of
        // h + v t + a t^2 = 0.
        const float v = movement_.GetEffectiveVelocity().y;
        const float h = points_[28].y;
        // Worked example: a = -1, v = 4, h = 3 gives disc = 28 and root ≈ 5.29, so t1 ≈ -0.65 and
        // t2 ≈ 4.65; floor adds 4 frames. A negative discriminant gives root 0, and both roots
        // become -v/2a.
        const float disc = v * v - 4.0f * a * h;
        const float root = disc > 0.0f ? SqrtF(disc) : 0.0f;
        const float t1 = (root - v) / (2.0f * a);
        const float t2 = (-v - root) / (2.0f * a);
        frames += std::floor(t1 > t2 ? t1 : t2);
      }
    } else if (kind >= 3 && kind <= 5) {
      frames = 1000.0;
    } else if (currentMotion_ != nullptr && currentMotion_->HasAnimation()) {
      Fixed rate;
      GetScaledScriptSpeed(&rate);
      // A rate of zero or below falls back to 1, so the divisions below never use a zero or
      // negative speed.
      const double speed = rate > 0 ? FixedToFloat(rate) : 1.0;
      double from = FixedToFloat(static_cast<Fixed>(currentMotion_->Frame()));
      // While a slide started by StartSlide is still running in the first sub-step of states 21 or
      // 22, its remaining time is turned into frames by the scaled step. The motion frame is moved
      // on by the same amount. For example, 6 units left at a step of 2 adds 3 frames, and at
      // speed 1.5 the motion starts 4.5 frames later.
      if ((stateKind_ == 21 || stateKind_ == 22) && stateSubStep_ == 0 && stateTime_ < slideTime_) {
        Fixed scaled;
        BattleSystem::Instance().GetScaledFrameStep(&scaled);
        const double slideLeft = scaled > 0 ? FixedToFloat(slideTime_ - stateTime_) / FixedToFloat(scaled) : 0.0;
        frames += std::floor(slideLeft);
        from += slideLeft * speed;
      }
      // For a 30-frame motion at frame 10 with speed 2, remaining is 19 and 9 frames are added.
      const double remaining = (currentMotion_->FrameCount() - 1) - from;
      if (remaining > 0.0) frames += std::floor(remaining / speed);
    }
  }
  // The cap keeps the count small enough for the int conversion and FixedFromInt.
  if (frames > 32767.0) frames = 32767.0;
  recoveryEstimate_ = FixedFromInt(static_cast<int32_t>(frames));
  // The quick-recovery request below is only considered once no whole frame of recovery time is
  // left.
  if ((recoveryTime_ >> 16) != 0) return;
  Fixed step;
  BattleSystem::Instance().GetPlayerFrameStep(&step, playerIndex_);
  Fixed ownStep = FixedMul(step, scriptTimeScale_);
  if (ownStep <= 0 || IsInThrow()) return;
  if (stateKind_ != 20 && stateKind_ != 21 && stateKind_ != 22) return;
  // The estimate divided by this character's own step gives the estimate in its own frames. For
  // example, 6 frames at an own step of 2 gives 3, which requests the quick-recovery move list.
  if ((FixedDiv(recoveryEstimate_, ownStep) >> 16) <= 3) requestedMoveList_ = kQuickRecoveryMoveList;
}

// Follows the opponent during a hold. holdParams_[0] above zero means this side attaches by a
// point; [1] names its own point and [2] the partner's point, each swapped for its left/right
// partner by facing.
void BattleCharacter::FollowThrowPartner() {
  BattleCharacter* partner = opponent_;
  if (partner == nullptr) return;
  const bool ownAttach = holdParams_[0] > 0;
  const bool partnerAttach = partner->holdParams_[0] > 0;
  // The whole position is copied only in the sequence state. That happens when this character is
  // held and the partner does not attach itself, or when it is holding and attaches itself.
  if (((heldByOpponent_ && !partnerAttach) || (holdingOpponent_ && ownAttach)) && stateKind_ == kStateSequence) {
    position_ = *partner->GetPosition();
  }
  if (!ownAttach) return;
  const int32_t a = partner->GetSidedPartIndex(holdParams_[2]);
  const int32_t b = GetSidedPartIndex(holdParams_[1]);
  // An out-of-range own point would overflow the bit shift and index past points_, so the call
  // ends there.
  if (b < 0 || b >= kPointMatrixCount) return;
  // Only point b is refreshed from the current position before the gap is measured. Only x and y
  // are corrected; z stays.
  UpdatePoints(1u << b);
  const Vec4& target = *partner->GetPointPosition(a);
  position_.x += target.x - points_[b].x;
  position_.y += target.y - points_[b].y;
}

// This and the two methods below do nothing when the fight has no round judge.
void BattleCharacter::AddJudgeCounter(int32_t a, int32_t b) {
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) judge->AddPlayerCounter(playerIndex_, a, b);
}

void BattleCharacter::AddJudgeScore(int32_t player, int32_t kind, int32_t value, int32_t flags) {
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) judge->AddScore(player, kind, value, flags, 0);
}

void BattleCharacter::RecordMinimumStatistic(int32_t value) {
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) {
    judge->UpdateStatistic(playerIndex_, kStatisticMinimum, value, kStatisticKeepMinimum, 0);
  }
}

void BattleCharacter::UpdateHudGauges() {
  HudManager* hud = static_cast<HudManager*>(BattleSystem::Instance().GetModule(kModuleHud));
  HudCockpit* cockpit = hud != nullptr ? hud->GetCockpit() : nullptr;
  if (cockpit == nullptr) return;
  // The cockpit's gauges in its order, each the character gauge of the same role.
  const int32_t gauges[kHudGaugeCount] = {kGaugeVitality, kGaugeRecoverable, kGaugeSuper, kGaugeRevenge};
  // Gauges are pushed even without a round judge; only the counter and results need one.
  for (int32_t g = 0; g < kHudGaugeCount; ++g) cockpit->SetGauge(playerIndex_, g, FixedToFloat(GaugeRatio(gauges[g])));
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) {
    cockpit->SetCounter(playerIndex_, judge->GetPlayerCounter(playerIndex_));
    cockpit->SetResult(playerIndex_, judge->GetStatistics(playerIndex_));
  }
}

void BattleCharacter::NotifyHudMessage() {
  HudManager* hud = static_cast<HudManager*>(BattleSystem::Instance().GetModule(kModuleHud));
  HudMessage* message = hud != nullptr ? hud->GetMessage() : nullptr;
  if (message != nullptr) message->PushCancelOrStun(playerIndex_, 1);
}

// Ground commands need attack contact, ground contact and no landing lock. State 17 allows them
// only outside revenge.
int32_t BattleCharacter::CanUseGroundCommands() const {
  if (attackContact_ == 0 || !IsOnGround(0) || landingLock_ > 0) return 0;
  switch (stateKind_) {
    case 0: case 1: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 14: case 15: case 22:
      return 1;
    case 17:
      return !IsInRevenge();
    default:
      return 0;
  }
}

// Always false on a state's first frame. For the listed kinds it is true when reactionValue_ is
// non-negative; kind 16 returns reactionFlag_ as it is.
int32_t BattleCharacter::TestReactionFlag() const {
  if (stateTime_ == 0) return 0;
  switch (reactionKind_) {
    case 0: case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 14: case 15:
    case 20: case 22:
      return reactionValue_ >= 0;
    case 16:
      return reactionFlag_;
    default:
      return 0;
  }
}
