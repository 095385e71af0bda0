// Hits on the character: the record a collision pass leaves, the reaction that applies it (damage
// row, guard and armour, damage, gauges, sounds, effects, stop and shake times, bonuses), the
// reaction state, the damage formula and the combo counted against the character.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/CameraManager.h"
#include "battle/HudCockpit.h"
#include "battle/HudManager.h"
#include "battle/HudMessage.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CollisionBox.h"
#include "battle/chara/CommandData.h"
#include "battle/chara/DamageData.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxSpawnParams.h"

namespace {

// Compared against the squared length of a box's motion direction in ReceiveHit. Below it, the hit
// direction is taken from the attack box centre toward the hit position instead.
constexpr float kTinyLength = 1.1920929e-7f;
// SpawnSystemEffect adds 1 to this id when its flag is nonzero, so it uses this id and the next
// one.
constexpr uint32_t kSystemEffectHit = 0xF0000000u;
// A box record of this pool only sets the contact height; ReceiveHit leaves the hit record
// untouched for it.
constexpr int32_t kPoolContact = 0;
// Throws get no contact height (-1) and never consume an armour window.
constexpr int32_t kPoolThrow = 2;
// A clash against an owner of kind 1 takes that owner's position as the hit position.
constexpr int32_t kPoolClash = 3;
// Event lists and cues that PlayHitEffects and PlayHitSounds play when the reaction is armoured or
// specially armoured.
constexpr int32_t kEventListArmour = 35;
constexpr int32_t kEventListSpecialArmour = 36;
constexpr int32_t kCueArmour = 127;
constexpr int32_t kCueSpecialArmour = 132;
// Row cues 110-113 sound as cue 114 while the character holds its first prop.
constexpr int32_t kCueClawHitFirst = 110;
constexpr int32_t kCueClawHitLast = 113;
constexpr int32_t kCueClawHit = 114;
// Kinds that ApplyHitReaction writes to requestedKind_; ApplyHitResult passes a non-negative one
// to SetState.
constexpr int32_t kKindHit = 21;
constexpr int32_t kKindGuardReaction = 22;
constexpr int32_t kKindAirHit = 23;
constexpr int32_t kKindFall = 18;
constexpr int32_t kKindDown = 19;
constexpr int32_t kKindMove = 16;
constexpr int32_t kScriptAirHit = 192;
// Sixty whole units in 16.16. TakeDamage writes it to vitalityDelay_ for any damage without flag
// 0x80.
constexpr Fixed kRecoveryDelay = 60 * kFixedOne;
constexpr Fixed kNarrationRatio = 0x3333;  // 0.2

// Bytes of a script box record beyond its named fields.
int8_t RecordS8(const ScriptBoxRecord& r, int32_t at) {
  // Reads the byte at a raw offset of the record as signed; the offset must lie inside the record.
  return static_cast<int8_t>(reinterpret_cast<const uint8_t*>(&r)[at]);
}
uint8_t RecordU8(const ScriptBoxRecord& r, int32_t at) { return reinterpret_cast<const uint8_t*>(&r)[at]; }
// memcpy avoids an unaligned read; the value comes back in native byte order.
uint16_t RecordU16(const ScriptBoxRecord& r, int32_t at) {
  uint16_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&r) + at, sizeof value);
  return value;
}
int32_t RecordS32(const ScriptBoxRecord& r, int32_t at) {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&r) + at, sizeof value);
  return value;
}

// The percent becomes a 16.16 factor, truncated. For example 150 gives (150 << 16) / 100 =
// 0x18000, so the result is 1.5 v.
Fixed PercentOf(Fixed v, int32_t percent) {
  return FixedMul(v, static_cast<Fixed>((static_cast<int64_t>(percent) << 16) / 100));
}

// Damage figures come from data and can be anything: sums are formed in 64 bits and held to the
// 16.16 range instead of wrapping.
Fixed Saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<Fixed>(v);
}

// Rounds a positive 16.16 value up to a whole unit; a negative one away from zero.
int64_t RoundUpWhole(int64_t v) {
  // Example: 1.5 (0x18000) + 0xFFFF = 0x27FFF, masked to 0x20000 = 2.0. An exact 0x10000 stays
  // 1.0, and -1.5 becomes -2.0.
  if (v >= 0) return (v + 0xFFFF) & ~int64_t{0xFFFF};
  return -RoundUpWhole(-v);
}

// Each lookup can return null, so every caller checks before use.
HudManager* Hud() { return static_cast<HudManager*>(BattleSystem::Instance().GetModule(kModuleHud)); }
VfxManager* Vfx() { return static_cast<VfxManager*>(BattleSystem::Instance().GetModule(kModuleVfx)); }
StageManager* Stage() { return static_cast<StageManager*>(BattleSystem::Instance().GetModule(kModuleStage)); }
RoundJudge* Judge() { return BattleSystem::Instance().GetRoundJudge(); }

void SetStageComboCount(int32_t hits) {
  if (StageManager* stage = Stage()) stage->SetComboCount(hits);
}

}  // namespace

// ---- the hit record ----

void BattleCharacter::ReceiveHit(void* attackBox, uint32_t bodyMask) {
  // Set before any check, so a box without user data still counts as contact.
  attackContact_ = 1;
  auto* box = static_cast<CollisionBox*>(attackBox);
  // Without user data the function returns with the previous hit record kept.
  auto* data = box != nullptr ? static_cast<ScriptBoxData*>(box->GetUserData()) : nullptr;
  if (data == nullptr) return;
  // The height of the attack on its way, which the computer opponent guards by; throws have none.
  contactHeight_ = data->record.pool == kPoolThrow ? -1 : RecordU8(data->record, 27);
  if (data->record.pool == kPoolContact) return;
  const ScriptBoxRecord& record = data->record;
  BattleObject* owner = data->owner;

  // Otherwise the struck body parts decide the position, as below.
  if (record.pool == kPoolClash && owner != nullptr && owner->GetKind() == 1) {
    hitPosition_ = *owner->GetPosition();
  } else {
    // Sums the centres of the body parts whose bits are set in bodyMask, then averages them.
    Vec4 sum = {};
    int32_t count = 0;
    for (int32_t i = 0; i < kBodyPartCount; ++i) {
      if (!(bodyMask & (1u << i))) continue;
      Vec4AddInPlace(sum, bodyBoxes_[i].GetCentre());
      ++count;
    }
    const Vec4& centre = box->GetCentre();
    // With no part set, the attack box centre stands in for the average.
    if (count > 0) Vec4Scale(sum, 1.0f / static_cast<float>(count));
    else sum = centre;
    // Midway between the struck parts and the attack box. Example: one part at y 1.0 and the box
    // at y 1.4 give y 1.2.
    hitPosition_ = Vec4{(sum.x + centre.x) * 0.5f, (sum.y + centre.y) * 0.5f, (sum.z + centre.z) * 0.5f, 1.0f};
  }
  const Vec4& motion = data->motionDirection;
  if (Vec3Dot(motion, motion) < kTinyLength) {
    Vec4 towards;
    Vec4Sub(towards, hitPosition_, box->GetCentre());
    towards.w = 0.0f;
    Vec4Normalize(hitDirection_, towards);
  } else {
    hitDirection_ = motion;
  }

  // A pool value of -1 means "no hit". ApplyHitReaction and ApplyHitResult both return early on
  // it, and ApplyHitResult sets it back.
  hitType_ = record.pool;
  hitHeight_ = RecordU8(record, 27);
  hitAttributes_ = RecordU16(record, 28);
  hitFlags_ = static_cast<uint32_t>(data->hitClass);
  hitLevel_ = RecordS8(record, 36);
  // CountHitKind compares this id with the last counted one, so repeated contact from the same
  // owner script counts once per combo.
  hitId_ = owner != nullptr ? owner->GetScriptIndex() : -1;
  hitter_ = owner;
  damageSet_ = nullptr;
  if (owner != nullptr && owner->GetScriptPlayer() != nullptr) {
    const ActionScriptPlayer* player = owner->GetScriptPlayer();
    // The damage set is looked up in the attacker's own script. It stays null without an owner or
    // player, and ApplyHitReaction then applies nothing.
    damageSet_ = FindDamageSet(player->GetScript(), player->GetScriptSize(), RecordS32(record, kBoxDamageSetAt));
  }

  // A non-negative counter number reads that counter from the owner; otherwise the box's own
  // counter is used.
  const int32_t counterNumber = RecordS8(record, 25);
  const int32_t counter = counterNumber >= 0 && owner != nullptr ? owner->GetCounter(counterNumber) : data->counter;
  // The juggle increment at byte 34 applies only while the counter is below the limit at byte 35.
  // Example: with limit 3, counter 2 adds it and counter 3 adds 0.
  juggleAdd_ = counter < RecordS8(record, 35) ? RecordS8(record, 34) : 0;

  int32_t reversal = 0;
  // Only an attacking character (kind 0) passes on its reversal state and marks hits of moves in
  // category 0x800 with flag 0x80.
  if (owner != nullptr && owner->GetKind() == 0) {
    auto* attacker = static_cast<BattleCharacter*>(owner);
    reversal = attacker->reversalAwarded_;
    const MoveRecord* move = attacker->currentMove_.playing;
    if (move != nullptr && (move->categories & 0x800u)) hitFlags_ |= 0x80;
  }

  if (record.pool == kPoolThrow) return;
  // Only the first window that covers a struck part and accepts the hit's level is used; the break
  // stops after one.
  for (ArmourWindow& window : armourWindows_) {
    if (!window.active || !(window.partMask & bodyMask)) continue;
    // A window level of zero or below accepts any hit level; otherwise a higher hit level passes
    // through.
    if (window.level > 0 && window.level < hitLevel_) continue;
    // State 3, special armour, is used for reversals or attribute 0x80; ApplyHitReaction consumes
    // 1 into 2 and 3 into 4.
    armourState_ = (reversal || (hitAttributes_ & 0x80)) ? 3 : 1;
    // When the count runs out, the window's mask bit is set through SetScriptMask and the window
    // is closed.
    if (--window.count <= 0) {
      if (window.maskBit >= 0) SetScriptMask(0, 1u << (window.maskBit & 31));
      window.active = 0;
    }
    break;
  }
}

// ---- the reaction ----

// The row of the damage set: guard rows by the guard's posture unless the height breaks it,
// armour rows, or hit rows by posture, counter hit and the state's flag 0x8.
// A guard of the wrong height is broken: the hit rows then apply, counter hits included.
int32_t BattleCharacter::ChooseHitRow(int32_t* guard, int32_t guardRequest, int32_t armoured, int32_t air,
                                      int32_t crouch, int32_t* counter) {
  *counter = 0;
  int32_t guardRow = -1;
  // Request 14 is a standing guard, which height 2 breaks; request 15 is a crouching guard, which
  // height 1 breaks.
  if (*guard && guardRequest == 14) {
    if (hitHeight_ == 2) *guard = 0;
    else guardRow = kRowStandGuard;
  } else if (*guard && guardRequest == 15) {
    if (hitHeight_ == 1) *guard = 0;
    else guardRow = kRowCrouchGuard;
  }
  // Armour turns the guard flag on and picks a guard row by posture, even if the height broke the
  // guard.
  if (armoured) {
    *guard = 1;
    return air ? kRowAirGuard : crouch ? kRowCrouchGuard : kRowStandGuard;
  }
  if (*guard) return guardRow;
  int32_t row = air ? kRowAirHit : crouch ? kRowCrouchHit : kRowStandHit;
  *counter = (stateFlags_ & 0x200) != 0;
  if (comboHits_ <= 0 && BattleSystem::Instance().IsCounterForced(playerIndex_)) {
    // Counter rows sit 6 after the plain hit rows; rows chosen by state flag 0x8 sit 9 after.
    row += 6;
    *counter = 1;
  } else if (*counter) {
    row += 6;
  } else if (stateFlags_ & 0x8) {
    row += 9;
  }
  return row;
}

// Which of the reaction scripts of a row fits where the hit landed: 0-2 the reference height
// nearest the hit (standing), 3 guarding or crouching, 4 in the air.
int32_t BattleCharacter::HeightClass(int32_t guard, int32_t guardRequest, int32_t air, int32_t crouch) const {
  // Standing guards, guards other than crouching while not crouching, and plain standing hits
  // choose by the nearest reference height.
  const bool byHeight = (guard && guardRequest == 14) || (guard && guardRequest != 15 && !crouch) ||
                        (!guard && !air && !crouch);
  if (byHeight) {
    const float y = hitPosition_.y;
    const float d0 = std::fabs(y - referenceHeights_[0]);
    const float d1 = std::fabs(y - referenceHeights_[1]);
    const float d2 = std::fabs(y - referenceHeights_[2]);
    // The middle height wins ties. Example: with heights 0.5, 1.0 and 1.5, y 1.2 gives 1, and y
    // 1.4 gives 2.
    if (d1 <= (d0 < d2 ? d0 : d2)) return 1;
    return d0 < d2 ? 0 : 2;
  }
  if (guard) return 3;
  return air ? 4 : 3;
}

void BattleCharacter::ApplyHitReaction() {
  if (hitType_ == -1) return;
  BattleCharacter* opponent = opponent_;
  BattleObject* hitter = hitter_;
  BattleSystem& battle = BattleSystem::Instance();

  // Any slow motion of this player ends, and the opponent lets go of a hold, before the reaction
  // is formed.
  battle.EndPlayerSlowMotion(playerIndex_);
  if (opponent != nullptr) opponent->ChangeHeldByOpponent(0);
  const int32_t air = IsInAir(0);
  const int32_t crouch = IsCrouching(0);
  const int32_t isThrow = hitType_ == kPoolThrow;

  int32_t guard = PollGuardRequest();
  // The requested kind is read only while guarding, because it tells which guard posture was asked
  // for.
  const int32_t guardRequest = guard ? requestedKind_ : -1;
  // Attribute 0x800 voids a guard unless the character is already in a guard reaction.
  if ((hitAttributes_ & 0x800) && stateKind_ != kKindGuardReaction) guard = 0;

  int32_t armoured = 0;
  int32_t specialArmour = 0;
  // The armour state is advanced here, so each recorded armour hit yields one armoured reaction.
  if (armourState_ == 1) {
    armourState_ = 2;
    armoured = 1;
  } else if (armourState_ == 3) {
    armourState_ = 4;
    specialArmour = 1;
  }

  int32_t counter = 0;
  hitRow_ = ChooseHitRow(&guard, guardRequest, armoured, air, crouch, &counter);

  if (damageSet_ == nullptr) {
    // An attack without a damage set only reaches the character: nothing is taken.
    hitRowRecord_ = nullptr;
    requestedKind_ = -1;
    stateParam_ = -1;
    return;
  }
  // The plain row is one of the first three rows, with the same posture. Armoured hits take their
  // damage and stun from it.
  const DamageRow* rowRecord = damageSet_ + hitRow_;
  const DamageRow* plain = damageSet_ + hitRow_ % 3;
  // A row whose reaction is not a guard type cancels the guard and any armour.
  if (guard && rowRecord->reactionType != kReactionGuardByHeight && rowRecord->reactionType != kReactionGuard) {
    guard = 0;
    armoured = 0;
  }

  int32_t damage = rowRecord->damage;
  int32_t stunGain = rowRecord->stunGain;
  // Flag 2 marks ordinary damage, and armour adds 4. TakeDamage applies option and combo scaling
  // only under flag 2, and its vitality handling under flag 4.
  uint32_t damageFlags = 2;
  int32_t stunFlags = 2;
  if (armoured) {
    damage = plain->damage;
    stunGain = plain->stunGain;
    damageFlags = stunFlags = 6;
  }
  int32_t zero = 0;
  // A negative row damage sets flag 8, under which TakeDamage never knocks out, and its magnitude
  // is dealt.
  if (damage < 0) {
    damageFlags |= 8;
    damage = -damage;
  } else if (damage == 0) {
    zero = 1;
  }
  if (guard) {
    if (!armoured) {
      damageFlags |= 0x100;
      if (GetOwnOption(23) != 0) {
        // Chip: a guard row without damage takes a quarter of the hit's; the magnitude, since
        // the plain row may mark its damage as unable to knock out.
        const int32_t plainDamage = plain->damage < 0 ? -plain->damage : plain->damage;
        // Example: a guard row of 0 with plain damage -40 takes 10, while a guard row of 7 takes
        // 14. The result is held to INT16_MAX below.
        damage = damage == 0 ? plainDamage / 4 : damage * 2;
      }
      if (damage > INT16_MAX) damage = INT16_MAX;
    }
    stunFlags |= 4;
  }
  if (armoured) stunFlags |= 4;

  if (!zero && !guard && !isThrow && !armoured) {
    // Weight is 1, plus 1 each for hit flags 0x80 and 0x40. Both flags give 3.
    CountHitKind(opponent, 1 + ((hitFlags_ & 0x80) ? 1 : 0) + ((hitFlags_ & 0x40) ? 1 : 0));
  }

  // Whole damage becomes 16.16 and is scaled by the hitter's script scale.
  Fixed amount = FixedFromInt(damage);
  if (hitter != nullptr) {
    Fixed scale;
    hitter->GetScriptScale(&scale);
    amount = FixedMul(amount, scale);
  }
  // Returns 1 only for the hit that knocks the character out now.
  const int32_t knockedOutNow = TakeDamage(amount, damageFlags, comboWeight_);
  AddStun(FixedFromInt(stunGain), stunFlags, comboWeight_);

  if (knockedOutNow) {
    // On a knockout, rows 3-5 fall back to rows 0-2, so the finish uses an ordinary hit row.
    if (hitRow_ >= 3 && hitRow_ <= 5) {
      hitRow_ -= 3;
      rowRecord = damageSet_ + hitRow_;
    }
    // Flag 0x100 in finishFlags_ records that a real guard was broken by the knockout.
    finishFlags_ = hitFlags_ | ((guard && !armoured) ? 0x100u : 0u);
    guard = armoured = 0;
  }

  // The reaction's script and kind.
  int32_t script = rowRecord->reactionScript;
  // A negative script leaves kind at -1, and ApplyHitResult then keeps the current state.
  int32_t kind = -1;
  if (script >= 0) {
    const int32_t h = HeightClass(guard, guardRequest, air, crouch);
    uint16_t type = rowRecord->reactionType;
    if (type == kReactionFallOffset) {
      // A fall offset type shifts the script by 26 and is then handled as a plain fall.
      script += 26;
      type = kReactionFall;
    }
    switch (type) {
      case kReactionHitByHeight:
      case kReactionHit:
        // Example: base 0 and height class 1 give script 131. The guard case below adds 64 in the
        // same way.
        if (type == kReactionHitByHeight) script += 3 * h + 128;
        kind = kKindHit;
        // An ongoing juggle grows by juggleAdd_; a new one starts only when the height class is 4,
        // the air.
        if (juggleCounter_ >= 0) juggleCounter_ += juggleAdd_;
        else if (h == 4) juggleCounter_ = rowRecord->juggleStart;
        guard = 0;
        break;
      case kReactionGuardByHeight:
      case kReactionGuard:
        if (type == kReactionGuardByHeight) script += 3 * h + 64;
        kind = kKindGuardReaction;
        break;
      case kReactionAirByBase:
      case kReactionAir:
        if (type == kReactionAirByBase) script += kScriptAirHit;
        kind = kKindAirHit;
        if (juggleCounter_ < 0) juggleCounter_ = rowRecord->juggleStart;
        else juggleCounter_ += juggleAdd_;
        guard = 0;
        break;
      case kReactionFall:
        // Fall scripts 32 and 33 put the character down; any other script falls.
        kind = (script == 32 || script == 33) ? kKindDown : kKindFall;
        guard = 0;
        break;
      default:
        break;
    }
  }

  if (knockedOut_ && kind != kKindAirHit && script >= 0) {
    // A finishing blow that is not a super or a stun finish plays the finishing pose.
    if (knockedOutNow && !(finishFlags_ & 0x70u)) {
      // Scripts 128, 131 and 134 become 147, and 137 becomes 148, unless finish flags 0x70 are
      // set.
      if (script == 128 || script == 131 || script == 134) script = 147;
      else if (script == 137) script = 148;
    }
    if (script == 147 || script == 148) finishPose_ = 1;
    const ScriptEntryHeader* entry = GetScriptEntry(script);
    // A script entry whose valueB lies outside 3-5 is replaced by the air hit row and script.
    if (entry != nullptr && (entry->valueB < 3 || entry->valueB > 5)) {
      hitRow_ = kRowAirHit;
      rowRecord = damageSet_ + hitRow_;
      kind = kKindAirHit;
      script = kScriptAirHit;
    }
  } else if (IsInRevenge()) {
    if (kind != kKindAirHit && !heldByOpponent_) {
      // Tests the air row, or the counter air row, that the hit would have used.
      const int32_t test = damageSet_[counter ? kRowCounterAir : kRowAirHit].reactionScript;
      const ScriptEntryHeader* entry = GetScriptEntry(test);
      if (entry != nullptr && (test == 147 || test == 148 || entry->valueB < 3 || entry->valueB > 5)) {
        hitRow_ = kRowAirHit;
        rowRecord = damageSet_ + hitRow_;
        kind = kKindAirHit;
        script = kScriptAirHit;
      }
    }
    // Set high during revenge and reset to -1 by EndCombo.
    juggleCounter_ = 1000;
  }

  // Voice.
  if ((knockedOut_ && knockedOutNow) || (!knockedOut_ && !armoured)) {
    if (!(voiceKind_ == 3 && IsInThrow())) {
      StopSoundHandle(&voiceHandle_);
      voiceKind_ = 0;
    }
  }
  if (!knockedOut_ && !armoured && rowRecord->voiceCue >= 0) PlayVoiceCue(rowRecord->voiceCue);
  if (!armoured) StopSoundHandle(&exclusiveSoundHandle_);

  PlayHitSounds(rowRecord, armoured, specialArmour);
  PlayHitEffects(rowRecord, armoured, specialArmour);

  if (hitter != nullptr) {
    // Both condition slots of the hitter get 2 for a guarded hit and 1 otherwise.
    for (int32_t k = 0; k < 2; ++k) hitter->SetConditionFlags(k, guard ? 2u : 1u, 0);
  }

  const int32_t superGain = rowRecord->superComboGain;
  if (superGain >= 0 && opponent != nullptr) {
    // The attacker gains the full amount and the defender half, by integer division: 7 gives 3.
    opponent->AddSuper(FixedFromInt(superGain), 2, comboWeight_);
    AddSuper(FixedFromInt(superGain / 2), 2, comboWeight_);
  }

  if (!guard && !isThrow) {
    AwardPlayerBonus(opponent, 0);
    if (counter) AwardPlayerBonus(opponent, 1);
    if (RoundJudge* judge = Judge()) judge->ClearAgglutinateTime();
    // A hit by an opponent who earned a reversal plays narration 5.
    if (hitter != nullptr && hitter == opponent && opponent->reversalAwarded_) opponent->PlayNarration(5);
  }
  // Only damaging, unguarded, non-throw, unarmoured hits add to the combo, the same cases that
  // CountHitKind counted above.
  if (!zero && !guard && !isThrow && !armoured) AddComboHit(opponent, rowRecord->comboScore);

  ApplyHitStops(rowRecord, armoured, script);

  // ApplyHitResult reads these three. An armoured hit stores script -1, so the state stays as it
  // is.
  requestedKind_ = kind;
  stateParam_ = armoured ? -1 : script;
  hitRowRecord_ = rowRecord;
}

void BattleCharacter::PlayHitSounds(const DamageRow* row, int32_t armoured, int32_t specialArmour) {
  uint32_t handle;
  // Armour alone plays only its cue; once knocked out, the row's cues play instead.
  if (armoured && !knockedOut_) {
    PlaySoundCue(kCueArmour, &handle, &hitPosition_, 0);
    return;
  }
  if (specialArmour) PlaySoundCue(kCueSpecialArmour, &handle, &hitPosition_, 0);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t cue = row->soundCues[i];
    if (cue < 0) continue;
    int32_t played = cue;
    // After a knockout, cues 10-59 are moved up by 50; 12 plays 62.
    if (knockedOut_ && cue >= 10 && cue <= 59) played = cue + 50;
    if (!knockedOut_ && cue >= kCueClawHitFirst && cue <= kCueClawHitLast && GetSpecialFlag(0)) played = kCueClawHit;
    PlaySoundCue(played, &handle, &hitPosition_, 0);
  }
}

void BattleCharacter::PlayHitEffects(const DamageRow* row, int32_t armoured, int32_t specialArmour) {
  VfxManager* vfx = Vfx();
  if (vfx == nullptr) return;
  VfxSpawnParams params;
  params.Init();
  params.position = hitPosition_;
  params.direction = hitDirection_;
  params.player = hitter_ != nullptr ? hitter_->GetPlayerIndex() : -1;
  params.facing = hitter_ != nullptr ? hitter_->GetFacing() : 0;
  params.opponent = playerIndex_;
  params.boundObject = hitter_;
  // Event lists get an all-zero block of 32 bytes.
  const uint8_t zeroed[32] = {};
  if (armoured) {
    vfx->PlayEventList(kEventListArmour, zeroed, this);
    // An armoured hit plays the row's effect groups only when the hitter is of kind 1.
    if (hitter_ == nullptr || hitter_->GetKind() != 1) return;
  } else {
    if (specialArmour) vfx->PlayEventList(kEventListSpecialArmour, zeroed, this);
    SpawnSystemEffect(0);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t group = row->effectGroups[i];
    if (group >= 0) vfx->PlayEffectGroup(group, &params);
  }
}

// Stop and shake times of both sides; heavy hits shake the camera, and a throw's reaction holds
// the thrown character for its partner.
void BattleCharacter::ApplyHitStops(const DamageRow* row, int32_t armoured, int32_t reactionScript) {
  const int32_t attackerStop = row->attackerStop;
  int32_t defenderStop = row->defenderStop;
  int32_t shake = row->defenderShake;
  const int32_t longest = attackerStop > defenderStop ? attackerStop : defenderStop;
  // A stop longer than 8 shakes the camera. Example: 20 gives quarter 5, with entry 3 being 5 * 4
  // = 20; 12 gives 3 and 15.
  if (longest > 8) {
    auto* camera = static_cast<CameraManager*>(BattleSystem::Instance().GetModule(kModuleCamera));
    if (camera != nullptr) {
      const int32_t quarter = longest / 4;
      const int32_t record[7] = {quarter, 0, 0, 5 * (quarter < 4 ? quarter : 4), 0, 0, 0};
      camera->StartShake(record);
    }
  }
  if (armoured) {
    // Armour shortens the defender's stop and shake by 2, not below 0.
    defenderStop = defenderStop - 2 > 0 ? defenderStop - 2 : 0;
    shake = shake - 2 > 0 ? shake - 2 : 0;
  }
  BattleCharacter* opponent = opponent_;
  const bool ownScripts = scriptPlayer_ == scriptPlayers_[playerIndex_ & 1];
  // A throw reaction has no script. With the character's own scripts playing, the opponent takes
  // hold, and the long stop keeps this character still while held.
  if (reactionScript < 0 && hitter_ != nullptr && hitter_ == opponent && ownScripts) {
    opponent->ChangeHoldingOpponent(1);
    defenderStop = 10000;
  }
  // When the hitter is the opponent and it has a hit of its own pending, its own reaction sets its
  // timers, so they are not overwritten here.
  if (hitter_ != nullptr && (hitter_ != opponent || opponent->hitType_ == -1)) {
    hitter_->SetStopTimer(FixedFromInt(attackerStop));
    hitter_->SetShakeTimer(0);
  }
  SetStopTimer(FixedFromInt(defenderStop));
  SetShakeTimer(FixedFromInt(shake));
}

void BattleCharacter::ApplyHitResult() {
  if (hitType_ == -1) return;
  SetReaction(stateKind_, stateValue_,
              stateKind_ == kKindMove && scriptValue_ == 4 && scriptPlayer_ != nullptr &&
                  !(scriptPlayer_->GetFlags() & kScriptPhase2));
  landingLock_ = 0;
  // Recovery is barred in falls and downs, and after hits with flags 0x40, 0x20 or 0x4.
  recoveryAllowed_ = requestedKind_ != kKindFall && requestedKind_ != kKindDown && !(hitFlags_ & 0x64u);
  ClearCandidate();
  // A row whose reaction type names no state keeps the current one.
  if (stateParam_ >= 0 && requestedKind_ >= 0) {
    actionStarted_ = 0;
    ChangeHeldByOpponent(0);
    SetState(requestedKind_, 0);
  }
  // Cleared so the next frame applies no reaction again. hitId_ and hitFlags_ stay for combo
  // counting and for TakeDamage's threshold.
  hitType_ = -1;
  hitHeight_ = -1;
  hitAttributes_ = 0;
  hitLevel_ = -1;
  juggleAdd_ = 0;
  damageSet_ = nullptr;
  hitRowRecord_ = nullptr;
  blendReset_ = (stateKind_ == kKindFall || stateKind_ == kKindDown) ? 1 : 0;
}

// ---- damage ----

int32_t BattleCharacter::TakeDamage(Fixed damage, uint32_t flags, int32_t comboWeight) {
  BattleSystem& battle = BattleSystem::Instance();
  // The first hit of a combo resets the combo damage, even outside a fight.
  if (comboHits_ == 0) comboDamage_ = 0;
  if (!battle.IsFighting()) return 0;

  // Difficulty factors 0.75, 1, 1.125 and 1.25, with the level clamped to 0-3.
  static constexpr Fixed kLevelFactors[4] = {0xC000, 0x10000, 0x12000, 0x14000};
  if (const int32_t* common = battle.GetSetupCommon()) {
    int32_t level = common[3];
    level = level < 0 ? 0 : level > 3 ? 3 : level;
    damage = FixedMul(damage, kLevelFactors[level]);
  }
  // The level-scaled damage is kept to work out damagePercent_ and to return early when it is
  // zero.
  const Fixed input = damage;
  const Fixed ratioBefore = GaugeRatio(kGaugeRecoverable);

  // Guarded damage: option 21 adds a percent, never below zero. Option 22 at zero bars a knockout,
  // and option 24 turns it into armour-style damage.
  if (flags & 0x100) {
    if (flags & 2) {
      const int32_t percent = GetOwnOption(21) + 100;
      damage = PercentOf(damage, percent > 0 ? percent : 0);
    }
    if (GetOwnOption(22) == 0) flags |= 8;
    if (GetOwnOption(24) != 0) flags = (flags & ~0x100u) | 4;
    AddJudgeScore(playerIndex_, 2, 1, 0);
  } else if (comboHits_ == 0) {
    // Only an unguarded first hit of a combo scores for the opponent.
    AddJudgeScore(opponentIndex_, 0, static_cast<int32_t>(hitFlags_), FixedToInt(damage));
  }

  if (flags & 2) {
    BattleCharacter* attacker = opponent_;
    // Without its mask the character with props takes more and deals more.
    if (characterId_ == 9 && !GetSpecialFlag(1)) damage = FixedMul(damage, 0x14000);
    if (attacker != nullptr && attacker->characterId_ == 9 && !attacker->GetSpecialFlag(1)) {
      damage = FixedMul(damage, 0x11999);
    }
    const int32_t attack = attacker != nullptr ? attacker->GetOwnOption(39) : 0;
    // Attack option minus defence option, in percent. Example: 10 and 5 give 105%.
    damage = PercentOf(damage, attack - GetOwnOption(40) + 100);
    damage = ScaleByCombo(comboWeight, damage);
  }

  // Low vitality softens the blow, but not beyond what is left.
  const Fixed ratio = GaugeRatio(kGaugeVitality);
  // Vitality at or below about 0.15 of the maximum takes 0.75 of the damage, up to 0.3 takes 0.9,
  // up to 0.5 takes 0.95, and above that the full amount.
  const Fixed factor = ratio <= 0x2666 ? 0xC000 : ratio <= 0x4CCC ? 0xE666 : ratio <= 0x8000 ? 0xF333 : kFixedOne;
  CharacterGauge& vitality = gauges_[kGaugeVitality];
  CharacterGauge& recoverable = gauges_[kGaugeRecoverable];
  int64_t softened = RoundUpWhole(FixedMul(damage, factor));
  if (softened > vitality.value) {
    // Only the part that empties vitality is softened; the rest is taken whole. Example: vitality
    // 10, damage 40, factor 0.75 give 10 + (40 - 13.33), rounded up to 37.
    softened = int64_t{vitality.value} + (int64_t{damage} - FixedDiv(vitality.value, factor));
  }
  Fixed taken = Saturate(RoundUpWhole(softened));
  // Every hit takes at least one whole unit.
  if (taken < kFixedOne) taken = kFixedOne;

  // Props take a fifth of the damage.
  DamageProps(taken / 5);
  // Zero damage still reaches the props but changes no gauge.
  if (input == 0) return 0;

  if (HudManager* hud = Hud()) {
    if (HudCockpit* cockpit = hud->GetCockpit()) cockpit->NotifyDamage(playerIndex_);
  }
  damageTaken_ = taken;
  // Taken as a 16.16 percent of the damage after the level factor. Example: 37 of 40 gives 92.5.
  damagePercent_ = static_cast<Fixed>((static_cast<int64_t>(taken) * 100 << 16) / input);
  comboDamage_ = comboHits_ == 0 ? taken : Saturate(int64_t{comboDamage_} + taken);
  if (comboDamage_ > maxComboDamage_) maxComboDamage_ = comboDamage_;

  // Option 26 at 7 leaves every gauge as it is.
  if (GetOwnOption(26) == 7) return 0;

  // Guarded damage drains only the recoverable part while it stays above vitality; otherwise
  // vitality takes it.
  if (recoverable.value <= vitality.value) flags &= ~0x100u;
  if (flags & 0x100) {
    recoverable.value = Saturate(int64_t{recoverable.value} - taken);
    if (recoverable.value < vitality.value) recoverable.value = vitality.value;
  } else {
    vitality.value = Saturate(int64_t{vitality.value} - taken);
  }
  if (!(flags & 0x80)) vitalityDelay_ = kRecoveryDelay;

  // Armour-style damage lets vitality's overdraw come off the recoverable part and keeps vitality
  // at or below it. An unguarded hit makes the recoverable part follow vitality.
  if (flags & 4) {
    if (vitality.value <= 0) {
      recoverable.value = Saturate(int64_t{recoverable.value} + vitality.value);
      vitality.value = 0;
    }
    if (vitality.value > recoverable.value) vitality.value = recoverable.value;
  } else if (!(flags & 0x100)) {
    recoverable.value = vitality.value;
  }

  int32_t result = 0;
  if ((flags & 8) || knockedOut_) {
    if (vitality.value < 0) vitality.value = 0;
    if (recoverable.value < 0) recoverable.value = 0;
  } else {
    // With hit flags 0x60, a recoverable part under one whole unit already knocks out.
    const int32_t threshold = (hitFlags_ & 0x60u) ? 1 : 0;
    if (FixedToInt(recoverable.value) < threshold) {
      vitality.value = recoverable.value = 0;
      // Battle mode 5 and option 26 at 8 empty the gauges without a knockout.
      if (battle.GetBattleMode() != 5 && GetOwnOption(26) != 8) {
        knockedOut_ = 1;
        SetControlEnabled(0);
        result = 1;
      }
    }
  }

  if (!(flags & 0x40) && vitality.maximum > 0) {
    // Damage as a share of maximum vitality, scaled to the revenge maximum, then by 1.125.
    // Example: 100 of 1000 with a revenge maximum of 200 gives 22.5.
    const Fixed share = FixedMul(FixedDiv(taken, vitality.maximum), gauges_[kGaugeRevenge].maximum);
    AddRevenge(FixedMul(share, 0x12000), static_cast<int32_t>(flags & 2));
  }
  AnnounceLowVitality(ratioBefore);
  return result;
}

void BattleCharacter::AnnounceLowVitality(Fixed ratioBefore) {
  // Speaks only when this hit takes the recoverable ratio across 0.2. Narration 11 plays when the
  // opponent is low as well.
  if (ratioBefore <= kNarrationRatio || GaugeRatio(kGaugeRecoverable) > kNarrationRatio) return;
  const bool bothLow = opponent_ != nullptr && opponent_->GaugeRatio(kGaugeRecoverable) <= kNarrationRatio;
  PlayNarration(bothLow ? 11 : 10);
}

// ---- the combo ----

void BattleCharacter::CountHitKind(BattleCharacter* attacker, int32_t weight) {
  // The first check keeps weight and statistics from counting one hit id twice; EndCombo clears
  // it.
  if (hitId_ == lastCountedHitId_) return;
  lastCountedHitId_ = hitId_;
  comboWeight_ += weight;
  if (attacker == nullptr) return;
  // Statistic ids in priority order: flag 0x40, 0x20, 0x10, 0x80, then flags exactly 4, else 19.
  int32_t k = 19;
  if (hitFlags_ & 0x40) k = 23;
  else if (hitFlags_ & 0x20) k = 22;
  else if (hitFlags_ & 0x10) k = 20;
  else if (hitFlags_ & 0x80) k = 25;
  else if (hitFlags_ == 4) k = 24;
  AddPlayerStatistic(attacker, k);
}

void BattleCharacter::AddComboHit(BattleCharacter* attacker, int32_t score) {
  if (attacker != nullptr) {
    if (RoundJudge* judge = Judge()) judge->AddPlayerCounter(attacker->playerIndex_, score, 0);
  }
  ++comboHits_;
  comboScore_ += score;
  if (comboHits_ > maxComboHits_) maxComboHits_ = comboHits_;
  // Accumulates every hit's flags for the whole combo.
  comboHitFlags_ |= hitFlags_;
  if (IsInRevenge()) comboInStun_ = 1;
  if (HudManager* hud = Hud()) {
    if (HudMessage* message = hud->GetMessage()) message->PushComboCount(opponentIndex_, comboHits_);
  }
  SetStageComboCount(comboHits_);
}

void BattleCharacter::EndCombo() {
  juggleCounter_ = -1;
  // The juggle always ends. During revenge, or with no hits, the combo data stays.
  if (IsInRevenge() || comboHits_ == 0) return;
  BattleCharacter* opponent = opponent_;
  const int32_t opponentPlayer = opponent != nullptr ? opponent->playerIndex_ : opponentIndex_;
  HudManager* hud = Hud();
  HudMessage* message = hud != nullptr ? hud->GetMessage() : nullptr;
  if (comboHits_ >= 2) {
    // Example: weight 4 and score 300 give a bonus of 2300. Single hits give no bonus.
    const int32_t bonus = comboWeight_ * 500 + comboScore_;
    if (RoundJudge* judge = Judge()) {
      judge->AddPlayerCounter(opponentPlayer, bonus, 1);
      judge->AddScore(opponentPlayer, 10, comboWeight_, 0, 0);
      judge->UpdateStatistic(opponentPlayer, 39, maxComboHits_, 3, 0);
    }
    if (message != nullptr) message->PushComboEnd(opponentIndex_, bonus);
  }
  // Narration needs a weight of 3 or more: 7 for five or more hits, else 6.
  const int32_t narration = comboWeight_ >= 3 ? (comboHits_ >= 5 ? 7 : 6) : -1;
  if (knockedOut_ && message != nullptr) {
    if (finishFlags_ & 0x40u) message->PushFinish(opponentIndex_, 1);
    else if (finishFlags_ & 0x20u) message->PushFinish(opponentIndex_, 0);
  }
  if (narration >= 0 && opponent != nullptr) opponent->PlayNarration(narration);
  SetStageComboCount(0);
  // Clears everything that AddComboHit and CountHitKind accumulate, so the next hit starts a new
  // combo.
  comboHits_ = comboScore_ = comboInStun_ = comboWeight_ = 0;
  comboHitFlags_ = 0;
  lastCountedHitId_ = -1;
}

// ---- shake, system effects, small forwarding ----

void BattleCharacter::UpdateShakeOffset(Fixed step) {
  TickShakeTimer(step);
  shakeOffset_ = Vec4{};
  Fixed global = 0;
  BattleSystem::Instance().GetPlayerFrameStep(&global, -1);
  // With the global step at zero, the offset stays zero.
  if (global == 0) return;
  // Defaults used when only the colour fade shakes.
  float remaining = 0.5f;
  float initial = 1.0f;
  if (shakeTimer_.running) {
    remaining = FixedToFloat(shakeTimer_.remaining > 0 ? shakeTimer_.remaining : 0);
    initial = FixedToFloat(shakeTimer_.initial > kFixedOne ? shakeTimer_.initial : kFixedOne);
  } else if (GetFadeShake() == 0) {
    return;  // neither a hit nor the colour fade shakes the character
  }
  // Amplitude 0.025 scaled by sin of the remaining fraction times a quarter turn. A full timer
  // gives 0.025, and half of it gives about 0.0177.
  const float x = std::sin(remaining / initial * 1.5707964f) * 0.025f;
  shakeOffset_.x = shakeTimer_.direction == 0 ? x : -x;
  // The sign alternates on each call, so the character jitters side to side.
  shakeTimer_.direction = 1 - shakeTimer_.direction;
}

void BattleCharacter::SpawnSystemEffect(int32_t flag) {
  VfxManager* vfx = Vfx();
  if (vfx == nullptr) return;
  VfxSpawnParams params;
  params.Init();
  params.player = playerIndex_;
  vfx->SpawnEffect(kSystemEffectHit + (flag != 0 ? 1u : 0u), &params);
}

void BattleCharacter::AwardPlayerBonus(BattleCharacter* character, int32_t kind) {
  if (character == nullptr) return;
  if (RoundJudge* judge = Judge()) judge->AwardBonus(character->playerIndex_, kind);
}

void BattleCharacter::AddPlayerStatistic(BattleCharacter* character, int32_t k) {
  if (character == nullptr) return;
  if (RoundJudge* judge = Judge()) judge->AddStatistic(character->playerIndex_, k, 1, 0);
}

const DamageRow* BattleCharacter::GetOwnDamageRow(int32_t set, int32_t row) const {
  // Always searches the character's own script, whichever script is playing now; a row outside the
  // set or a missing set gives null.
  const ActionScriptPlayer* own = scriptPlayers_[playerIndex_ & 1];
  if (own == nullptr || row < 0 || row >= kDamageRowsPerSet) return nullptr;
  const DamageRow* rows = FindDamageSet(own->GetScript(), own->GetScriptSize(), set);
  return rows != nullptr ? rows + row : nullptr;
}

void BattleCharacter::ResetHitState() {
  hitType_ = hitHeight_ = hitLevel_ = -1;
  hitAttributes_ = hitFlags_ = 0;
  hitId_ = -1;
  hitter_ = nullptr;
  damageSet_ = hitRowRecord_ = nullptr;
  hitRow_ = -1;
  juggleAdd_ = 0;
  hitPosition_ = hitDirection_ = shakeOffset_ = Vec4{};
  armourState_ = 0;
  attackContact_ = 0;
  contactHeight_ = -1;
  recoveryAllowed_ = 1;
  damageTaken_ = damagePercent_ = comboDamage_ = maxComboDamage_ = 0;
  finishPose_ = 0;
  comboHits_ = maxComboHits_ = comboScore_ = comboWeight_ = comboInStun_ = 0;
  juggleCounter_ = -1;
  comboHitFlags_ = 0;
  lastCountedHitId_ = -1;
  wallContact_ = pushContact_ = 0;
  attackFacing_ = 0;
  // Clears every hit, combo and contact field to the values ApplyHitResult and EndCombo expect
  // when no hit is pending.
  SetReaction(0, 0, 0);
}
