// The character's gauges: gains and losses under the players' battle options, the per-frame
// rules of the fight phase, the stun condition a full stun gauge starts, the recovery counter and
// the super move's damage scale.
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"

namespace {

// These mode values are shared by every gauge's mode option (26, 28, 30, 33 and 36).
constexpr int32_t kModeHeldAtZero = 6;
constexpr int32_t kModeHeldAtMaximum = 7;
constexpr int32_t kModeRegenerate = 8;
// The delays are in 16.16 fixed point: 30 frames after a super loss or a stun gain before
// regeneration or draining starts.
constexpr Fixed kDelayFrames = 30 * kFixedOne;
constexpr Fixed kStunTime = 180 * kFixedOne;
constexpr Fixed kRecoveryLimit = 30000 * kFixedOne;
// One revenge stock is 200 whole units.
constexpr Fixed kStock = 200 * kFixedOne;
constexpr Fixed kStunDrain = 6 * kFixedOne;
constexpr int32_t kStunMaximumLimit = 10000;

Fixed Clamp(Fixed v, Fixed low, Fixed high) { return v < low ? low : v > high ? high : v; }
Fixed MaxZero(Fixed v) { return v > 0 ? v : 0; }
// Gains and losses come from data: they are summed in 64 bits and held to the gauge's range.
Fixed AddToMaximum(Fixed value, Fixed amount, Fixed maximum) {
  const int64_t sum = int64_t{value} + amount;
  return sum < maximum ? static_cast<Fixed>(sum) : maximum;
}
Fixed SubtractToZero(Fixed value, Fixed amount) {
  const int64_t difference = int64_t{value} - amount;
  return difference > 0 ? static_cast<Fixed>(difference) : 0;
}

constexpr int32_t kCueSuperComboFull = 134;  // + player index
// The revenge cues are offset by the player index where they are played, like the full-super cue.
constexpr int32_t kCueRevengeOneStock = 136;
constexpr int32_t kCueRevengeTwoStocks = 129;
constexpr int32_t kCueStunStart = 121;
constexpr int32_t kVoiceStunned = 87;
constexpr uint32_t kEffectStunStart = 0xF0000004u;
constexpr uint32_t kEffectStunEnd = 0xF0000005u;

// The battle's common sounds of a gauge filling, on the first channel.
void PlayGaugeSound(int32_t cue) {
  uint32_t handle;
  PlayBattleSound(&handle, 0, kSystemSoundSheet, cue, 0, nullptr);
}
// option is a percentage added to 100, as a 16.16 factor. Option 50 gives (150<<16)/100 = 98304,
// which is 1.5; option -100 gives 0.
Fixed Percent(Fixed v, int32_t option) {
  const Fixed factor = static_cast<Fixed>((static_cast<int64_t>(option + 100) << 16) / 100);
  return FixedMul(v, factor);
}

// Two option modes hold a gauge at zero or at its maximum whatever happens; true when it is held.
bool HoldGauge(int32_t mode, CharacterGauge* gauge) {
  if (mode == kModeHeldAtZero) {
    gauge->value = 0;
    return true;
  }
  if (mode == kModeHeldAtMaximum) {
    gauge->value = gauge->maximum;
    return true;
  }
  return false;
}

// A regenerating gauge also gains a hundredth of its maximum a frame once its delay has run out.
Fixed WithRegeneration(Fixed rate, int32_t mode, bool delayOver, const CharacterGauge& gauge) {
  // For example, a maximum of 1000 adds 10 a frame to the rate.
  return mode == kModeRegenerate && delayOver ? rate + gauge.maximum / 100 : rate;
}

}  // namespace

int32_t BattleCharacter::GaugeOption(int32_t k) const { return BattleSystem::Instance().GetPlayerOption(playerIndex_, k); }

// The option's signed per-second change as a per-frame 16.16 rate.
Fixed BattleCharacter::OptionPerFrame(int32_t k, Fixed) const {
  const int32_t perSecond = static_cast<int16_t>(GaugeOption(k));
  return static_cast<Fixed>((static_cast<int64_t>(perSecond) << 16) / 60);
}

// Combos below 3 are unscaled. From 3 the factor is (11 - combo)/10 with a floor of 1/10: combo 3
// gives 0.8, combo 9 gives 0.2, and combo 10 or more gives 0.1. The product is taken in 64 bits.
Fixed BattleCharacter::ScaleByCombo(int32_t combo, Fixed value) {
  if (combo < 3) return value;
  const int32_t factor = 11 - combo > 1 ? 11 - combo : 1;
  return static_cast<Fixed>(static_cast<int64_t>(value) * factor / 10);
}

// Gains are dropped while the vitality option holds at zero, but losses still apply. Mode bits
// 0x30 equal to 0x10 cap at the maximum and raise the recoverable gauge to match. 0x20 caps at the
// recoverable gauge. Any other value leaves the clamped sum uncapped.
void BattleCharacter::AddVitality(int32_t mode, Fixed amount) {
  if (!BattleSystem::Instance().IsFighting()) return;
  if (amount > 0 && GaugeOption(26) == kModeHeldAtZero) return;
  CharacterGauge& vitality = gauges_[kGaugeVitality];
  CharacterGauge& recoverable = gauges_[kGaugeRecoverable];
  const int64_t sum = int64_t{vitality.value} + amount;
  vitality.value = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<Fixed>(sum);
  if ((mode & 0x30) == 0x10) {
    if (vitality.value > vitality.maximum) vitality.value = vitality.maximum;
    if (recoverable.value < vitality.value) recoverable.value = vitality.value;
  } else if ((mode & 0x30) == 0x20) {
    if (vitality.value > recoverable.value) vitality.value = recoverable.value;
  }
}

// ---- super-combo gauge ----

void BattleCharacter::AddSuper(Fixed amount, int32_t flags, int32_t combo) {
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(30) == kModeHeldAtZero) return;
  // Flag 2 scales by the option 32 percentage, then by the combo. Flag 4 silences the full cue.
  if (flags & 2) amount = ScaleByCombo(combo, Percent(amount, GaugeOption(32)));
  CharacterGauge& gauge = gauges_[kGaugeSuper];
  const Fixed next = AddToMaximum(gauge.value, amount, gauge.maximum);
  // The cue plays only on crossing into full. Value 990 with maximum 1000 and amount 20 crosses,
  // and player 1 gets cue 135.
  if (gauge.value < gauge.maximum && next >= gauge.maximum && !(flags & 4)) {
    PlayGaugeSound(kCueSuperComboFull + playerIndex_);
    PlayNarration(12);
  }
  gauge.value = next;
}

void BattleCharacter::SubtractSuper(Fixed amount, int32_t flags) {
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(30) == kModeHeldAtMaximum) return;
  CharacterGauge& gauge = gauges_[kGaugeSuper];
  gauge.value = SubtractToZero(gauge.value, amount);
  // Flag 8 skips restarting the 30-frame delay. The per-frame change passes it so its own drain
  // does not postpone regeneration.
  if (!(flags & 8)) superDelay_ = kDelayFrames;
}

// ---- revenge gauge (stocks of 200) ----

void BattleCharacter::AddRevenge(Fixed amount, int32_t flags) {
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(33) == kModeHeldAtZero) return;
  if (flags & 2) amount = Percent(amount, GaugeOption(35));
  CharacterGauge& gauge = gauges_[kGaugeRevenge];
  const Fixed next = AddToMaximum(gauge.value, amount, gauge.maximum);
  // Stocks are counted by whole division. 190 plus 30 goes from 0 to 1 stock and plays narration
  // 13 and its cue. 390 plus 20 reaches 2 stocks. A jump over several stocks plays only for the
  // final count.
  const int32_t stocksBefore = gauge.value / kStock;
  const int32_t stocks = next / kStock;
  if (stocks > stocksBefore && !(flags & 4)) {
    if (stocks == 1) {
      PlayNarration(13);
      PlayGaugeSound(kCueRevengeOneStock + playerIndex_);
    } else if (stocks == 2) {
      PlayGaugeSound(kCueRevengeTwoStocks + playerIndex_);
    }
  }
  gauge.value = next;
}

void BattleCharacter::SubtractRevenge(Fixed amount) {
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(33) == kModeHeldAtMaximum) return;
  gauges_[kGaugeRevenge].value = SubtractToZero(gauges_[kGaugeRevenge].value, amount);
}

// ---- stun gauge and the stun condition ----

void BattleCharacter::AddStun(Fixed amount, int32_t flags, int32_t combo) {
  const int32_t state = revengeState_;
  // A stun hit while the condition is in state 2 or 3, or in state 1 after a knockout, ends the
  // condition. State 1 otherwise ignores the hit.
  if ((state == 1 && knockedOut_) || state == 2 || state == 3) {
    SetStunState(4);  // a hit ends the condition at once, with its reward
    return;
  }
  if (state == 1) return;
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(36) == kModeHeldAtZero) return;
  if (amount == 0 || knockedOut_ || comboInStun_) return;
  if (flags & 2) amount = ScaleByCombo(combo, Percent(amount, GaugeOption(38)));
  // The amount is cut to whole units, with at least one: 2.7 becomes 2 and 0.4 becomes 1.
  amount &= ~0xffff;
  if (amount < kFixedOne) amount = kFixedOne;
  CharacterGauge& gauge = gauges_[kGaugeStun];
  const Fixed next = AddToMaximum(gauge.value, amount, gauge.maximum);
  gauge.value = next;
  // SetStunState(1) returns early when option 25 is 0, and then the gauge stays full.
  if (next >= gauge.maximum && !(flags & 4)) SetStunState(1);
  if (!(flags & 8)) stunDelay_ = kDelayFrames;
}

void BattleCharacter::SubtractStun(Fixed amount) {
  if (!BattleSystem::Instance().IsFighting() || GaugeOption(36) == kModeHeldAtMaximum) return;
  gauges_[kGaugeStun].value = SubtractToZero(gauges_[kGaugeStun].value, amount);
}

// State 2 starts the 180-frame timer only once, 3 only records the state, and 4 also stops the
// sound the announcement started. Other values do nothing.
void BattleCharacter::SetStunState(int32_t state) {
  CharacterGauge& gauge = gauges_[kGaugeStun];
  switch (state) {
    case 0:
      stunTimer_ = stunTimerStart_ = 0;
      gauge.value = 0;
      revengeState_ = 0;
      break;
    case 1:
      if (GaugeOption(25) == 0) return;
      AnnounceStun();
      revengeState_ = 1;
      break;
    case 2:
      if (revengeState_ == 2) return;
      stunTimer_ = stunTimerStart_ = kStunTime;
      StopVoiceForMove();
      PlayVoiceCue(kVoiceStunned);
      revengeState_ = 2;
      break;
    case 3:
      revengeState_ = 3;
      break;
    case 4: {
      SpawnStunEffect(kEffectStunEnd);
      StopSoundHandle(&groundSoundHandle_);
      // The maximum grows by a fifth after every stun, to at most 10000.
      const int32_t whole = FixedToInt(gauge.maximum);
      // Division is whole: a maximum of 1000 grows to 1200, then 1440, and 9000 would give 10800,
      // which is capped at 10000.
      const int32_t grown = whole + whole / 5;
      gauge.maximum = FixedFromInt(grown < kStunMaximumLimit ? grown : kStunMaximumLimit);
      stunTimer_ = stunTimerStart_ = 0;
      gauge.value = 0;
      revengeState_ = 0;
      break;
    }
    default:
      break;
  }
}

// A full stun gauge: the stun effect and its sound at the head, the narration, the HUD message
// and the opponent's score.
void BattleCharacter::AnnounceStun() {
  SpawnStunEffect(kEffectStunStart);
  UpdatePoints(1u << 24);  // point 24 and the head point 38 above it
  // The handle is kept so that state 4 can stop this sound.
  PlaySoundCue(kCueStunStart, &groundSoundHandle_, &points_[38], 24);
  PlayNarration(3);
  NotifyHudMessage();
  AddJudgeScore(opponentIndex_, 1, 0, 0);
}

void BattleCharacter::SpawnStunEffect(uint32_t effect) {
  auto* vfx = static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx));
  // Without the effect module no effect spawns. The effect is placed at point 38 and bound to this
  // character.
  if (vfx == nullptr) return;
  VfxSpawnParams params;
  params.Init();
  params.player = playerIndex_;
  params.facing = facing_;
  params.opponent = opponentIndex_;
  params.node = 38;
  params.position = points_[38];
  params.boundObject = this;
  vfx->SpawnEffect(effect, &params);
}

// A super move's damage grows with the revenge gauge beyond one stock, to 1.5 at the maximum. A
// maximum of one stock or less leaves the scale at 1.0 (the ratio would divide by zero).
void BattleCharacter::ApplySuperMoveScale() {
  scriptScale_ = kFixedOne;
  if ((scriptValue_ & 0x40) == 0) return;
  const CharacterGauge& gauge = gauges_[kGaugeRevenge];
  const Fixed span = gauge.maximum - kStock;
  if (span <= 0) return;
  const Fixed above = gauge.value - kStock;
  // With maximum 600 and value 400, the span is 400 and above is 200, so the scale is 1 + 0.5 ×
  // 200/400 = 1.25. A value of 200 gives 1.0 and a value of 0 gives 0.75.
  scriptScale_ = kFixedOne + FixedDiv(FixedMul(kFixedOne / 2, above), span);
}

// ---- per-frame rules ----

void BattleCharacter::UpdateGauges(Fixed step) {
  // Outside the fight phase no gauge changes and no delay counts down.
  if (BattleSystem::Instance().IsFighting()) {
    UpdateVitalityGauges(step);
    UpdateSuperGauge(step);
    UpdateRevengeGauge(step);
    UpdateStunGauge(step);
    UpdatePropDurability(step);
  }
}

void BattleCharacter::UpdateVitalityGauges(Fixed step) {
  // Only state kinds 0 to 16 count the vitality delay down.
  const bool calm = stateKind_ >= 0 && stateKind_ <= 16;
  if (calm) vitalityDelay_ = MaxZero(vitalityDelay_ - step);
  CharacterGauge& vitality = gauges_[kGaugeVitality];
  CharacterGauge& recoverable = gauges_[kGaugeRecoverable];

  // The recoverable gauge goes first because vitality is clamped to its new value.
  const int32_t recoverableMode = GaugeOption(28);
  if (!HoldGauge(recoverableMode, &recoverable)) {
    const Fixed base = OptionPerFrame(29, step);
    const Fixed rate = WithRegeneration(base, recoverableMode, vitalityDelay_ == 0, recoverable);
    // An option of 60 a second is 1.0 a frame; with step 1.0 the gauge gains 1.
    recoverable.value = Clamp(recoverable.value + FixedMul(rate, step), 0, recoverable.maximum);
  }

  const int32_t vitalityMode = GaugeOption(26);
  if (HoldGauge(vitalityMode, &vitality)) return;
  const Fixed rate =
      WithRegeneration(OptionPerFrame(27, step), vitalityMode, vitalityDelay_ == 0, vitality);
  vitality.value = Clamp(vitality.value + FixedMul(rate, step), 0, recoverable.value);
  // Once the delay is over in a calm state, vitality also gains half a step, capped at the
  // recoverable gauge: 0.5 a frame at step 1.
  if (calm && vitalityDelay_ == 0) AddVitality(0x20, step / 2);
}

void BattleCharacter::UpdateSuperGauge(Fixed step) {
  superDelay_ = MaxZero(superDelay_ - step);
  CharacterGauge& gauge = gauges_[kGaugeSuper];
  const int32_t mode = GaugeOption(30);
  if (HoldGauge(mode, &gauge)) return;
  const Fixed rate = WithRegeneration(OptionPerFrame(31, step), mode, superDelay_ == 0, gauge);
  const Fixed change = FixedMul(rate, step);
  // Going through AddSuper and SubtractSuper with flag 8 keeps the fight and hold checks and the
  // full cue, and does not restart the delay.
  if (change > 0) AddSuper(change, 8, 0);
  if (change < 0) SubtractSuper(-change, 8);
}

void BattleCharacter::UpdateRevengeGauge(Fixed step) {
  CharacterGauge& gauge = gauges_[kGaugeRevenge];
  const int32_t mode = GaugeOption(33);
  if (HoldGauge(mode, &gauge)) return;
  // The revenge gauge has no delay, so mode 8 always regenerates, and flags 0 let the stock cues
  // play.
  const Fixed rate = WithRegeneration(OptionPerFrame(34, step), mode, true, gauge);
  const Fixed change = FixedMul(rate, step);
  if (change > 0) AddRevenge(change, 0);
  if (change < 0) SubtractRevenge(-change);
}

// The stun gauge drains 6 a frame once 60 frames (counted at half speed) have passed without a gain.
void BattleCharacter::UpdateStunGauge(Fixed step) {
  // The gauge is frozen during the stun condition. In state kinds above 16 the delay stays at 30
  // frames.
  if (revengeState_ != 0) return;
  if (stateKind_ > 16) {
    stunDelay_ = kDelayFrames;
    return;
  }
  stunDelay_ = MaxZero(stunDelay_ - step / 2);
  CharacterGauge& gauge = gauges_[kGaugeStun];
  // When mode setting 4 is 1, the gauge is held at its maximum whatever option 36 says.
  const int32_t mode = BattleSystem::Instance().GetModeSetting(4) == 1 ? kModeHeldAtMaximum : GaugeOption(36);
  if (HoldGauge(mode, &gauge)) return;
  Fixed rate = WithRegeneration(OptionPerFrame(37, step), mode, stunDelay_ == 0, gauge);
  // With option 37 at 0 the gauge loses 6 a frame, so a full gauge of 1000 empties in about 167
  // frames.
  if (stunDelay_ == 0) rate -= kStunDrain;
  gauge.value = Clamp(gauge.value + FixedMul(rate, step), 0, gauge.maximum);
}

void BattleCharacter::UpdateRecoveryTime(Fixed step) {
  // In these reaction states the counter never grows. It is reset unless the character is in
  // revenge or the end kind is 3 to 5. Otherwise it grows by step up to 30000 frames.
  const bool reacting = (stateKind_ == 6 && previousStateKind_ == 21 && neutralCancel_ == 0) ||
                        (stateKind_ >= 20 && stateKind_ <= 23);
  if (reacting) {
    const int32_t end = ScriptEndKind();
    if (!IsInRevenge() && !(end >= 3 && end <= 5)) recoveryTime_ = 0;
    return;
  }
  recoveryTime_ = recoveryTime_ + step < kRecoveryLimit ? recoveryTime_ + step : kRecoveryLimit;
}
