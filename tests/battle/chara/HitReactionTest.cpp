#include <cmath>

#include "battle/chara/DamageData.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/battle/chara/TwoFighters.h"

namespace {

using namespace charatest;  // the input words

float Whole(Fixed v) { return FixedToFloat(v); }

// The attack's damage set, made by hand: each row's figures are what the tests expect back.
datagen::DamageSetSpec HandDamageSet() {
  datagen::DamageSetSpec set(12);
  auto hit = [](int16_t damage, int16_t script) {
    datagen::DamageRowSpec row;
    row.damage = damage;
    row.stunGain = 30;
    row.reactionType = 1;
    row.reactionScript = script;
    row.attackerStop = 9;
    row.defenderStop = 11;
    row.defenderShake = 7;
    row.comboScore = 100;
    row.superComboGain = 40;
    row.reactionFrames = 12;
    row.arc[3] = 0.3f;
    return row;
  };
  auto guard = [](int16_t script) {
    datagen::DamageRowSpec row;
    row.reactionType = 3;
    row.reactionScript = script;
    row.attackerStop = 6;
    row.defenderStop = 6;
    row.defenderShake = 3;
    row.superComboGain = 10;
    row.reactionFrames = 10;
    row.arc[3] = 0.2f;
    return row;
  };
  set[0] = hit(50, datagen::kSampleHitReaction);
  set[1] = hit(40, datagen::kSampleHitReaction + 9);
  set[2] = hit(45, datagen::kSampleAirHit);
  set[3] = guard(datagen::kSampleGuardReaction);
  set[4] = guard(datagen::kSampleGuardReaction + 9);
  set[5] = guard(datagen::kSampleGuardReaction);
  set[6] = hit(70, datagen::kSampleHitReaction);
  set[7] = hit(60, datagen::kSampleHitReaction + 9);
  set[8] = hit(65, datagen::kSampleAirHit);
  for (int r = 9; r < 12; ++r) set[r] = hit(60, datagen::kSampleHitReaction);
  return set;
}

std::vector<uint8_t> HandDamageScriptBlock() {
  datagen::ScriptBlockSpec spec;
  spec.entries.resize(1);
  spec.entries[0].length = 10;
  spec.damageSets.push_back(HandDamageSet());
  // Set 1: a hit that cannot knock out and a guard row that cannot be guarded.
  datagen::DamageSetSpec unguardable = HandDamageSet();
  unguardable[0].damage = -50;
  unguardable[3].reactionType = 1;
  unguardable[3].reactionScript = datagen::kSampleHitReaction;
  unguardable[3].damage = 20;
  spec.damageSets.push_back(unguardable);
  return WriteActionScript(spec);
}

class HitReaction : public fighters::TwoFighters {
 protected:
  std::vector<uint8_t> AttackBlock() override { return HandDamageScriptBlock(); }
};

TEST_F(HitReaction, AJabTakesItsRowAndStartsTheReaction) {
  ReceiveOnly(1, 0, 0, -1, 0);
  EXPECT_EQ(defender()->GetGuardKind(), 0);  // the automatic guard sees the hit coming
  EXPECT_EQ(defender()->GetHitType(), 1);
  defender()->ApplyHitReaction();
  defender()->ApplyHitResult();
  EXPECT_EQ(defender()->GetGuardKind(), -1);
  EXPECT_EQ(defender()->GetHitType(), -1);

  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(950));
  EXPECT_EQ(Gauge(defender(), kGaugeRecoverable), FixedFromInt(950));
  EXPECT_EQ(defender()->GetComboHits(), 1);
  EXPECT_EQ(defender()->GetStateKind(), 21);
  EXPECT_EQ(defender()->GetScriptEntryIndex(), datagen::kSampleHitReaction);
  // Hit-stop: 9 frames for the attacker, 11 and a 7-frame shake for the defender.
  Fixed stop;
  attacker()->GetStopTimer(&stop);
  EXPECT_EQ(stop, FixedFromInt(9));
  defender()->GetStopTimer(&stop);
  EXPECT_EQ(stop, FixedFromInt(11));
  EXPECT_EQ(defender()->GetShakeTimerState().remaining, FixedFromInt(7));
  // Gauges: the attacker gains the row's 40 super-combo, the defender half; the defender's stun
  // gauge takes 30 and its revenge gauge 50 / 1000 x 400 x 1.125 = 22.5.
  EXPECT_EQ(Gauge(attacker(), kGaugeSuper), FixedFromInt(40));
  EXPECT_EQ(Gauge(defender(), kGaugeSuper), FixedFromInt(20));
  EXPECT_EQ(Gauge(defender(), kGaugeStun), FixedFromInt(30));
  EXPECT_NEAR(Whole(Gauge(defender(), kGaugeRevenge)), 22.5f, 0.01f);
  // The attacker's move is told it hit.
  EXPECT_EQ(attacker()->GetConditionFlags(0) & 3u, 1u);
  // The reaction slides the defender back, away from the opponent on its right, over 0.3 in the
  // row's 12 frames.
  const float before = defender()->GetPosition()->x;
  for (int i = 0; i < 12; ++i) defender()->StepMovement(kFixedOne);
  EXPECT_NEAR(defender()->GetPosition()->x, before - 0.3f, 0.03f);
}

TEST_F(HitReaction, GuardTakesChipAndPushesBack) {
  Hold(L, 4);
  Hit();
  // Chip: a quarter of the plain row's 50, taken from vitality since nothing is recoverable.
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(1000 - 12));
  EXPECT_EQ(defender()->GetComboHits(), 0);
  EXPECT_EQ(defender()->GetStateKind(), 22);
  EXPECT_EQ(defender()->GetScriptEntryIndex(), datagen::kSampleGuardReaction);
  EXPECT_EQ(attacker()->GetConditionFlags(0) & 3u, 2u);
  const float before = defender()->GetPosition()->x;
  for (int i = 0; i < 3; ++i) defender()->StepMovement(kFixedOne);
  EXPECT_LT(defender()->GetPosition()->x, before - 0.05f);
}

TEST_F(HitReaction, GuardHeights) {
  struct Case {
    uint32_t stick;
    uint8_t height;
    int32_t kind;
    int32_t vitality;
  } cases[] = {
      {L, 0, 22, 988},      // standing guard, any height
      {L, 2, 21, 950},      // a low attack breaks the standing guard: row 0
      {L | D, 2, 22, 990},  // the crouching guard takes it: chip from the crouching row's 40
      {L | D, 1, 21, 960},  // an overhead breaks the crouching guard: the crouching row's 40
  };
  for (const Case& c : cases) {
    if (c.stick & D) defender()->SetStateRequest(1, 0, -1, 1);
    Hold(c.stick, 4);
    Hit(1, c.height);
    EXPECT_EQ(defender()->GetStateKind(), c.kind) << int(c.height);
    EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(c.vitality)) << int(c.height);
    TearDown();
    SetUp();
  }
}

TEST_F(HitReaction, ABrokenGuardCountsCounterHits) {
  defender()->SetStateFlagsWord(0x200);
  Hold(L, 4);
  Hit(1, 2);
  EXPECT_EQ(defender()->GetHitRow(), kRowCounterStand);
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(930));  // the counter row's 70
}

TEST_F(HitReaction, ARowThatCannotBeGuardedIsTakenUnguarded) {
  Hold(L, 4);
  Hit(1, 0, 1);
  EXPECT_EQ(defender()->GetStateKind(), 21);
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(980));
  EXPECT_EQ(defender()->GetComboHits(), 1);
}

TEST_F(HitReaction, CounterHitAndComboScaling) {
  defender()->SetStateFlagsWord(0x200);  // caught in a move's start-up
  Hit();
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(930));  // the counter row's 70
  defender()->SetStateFlagsWord(0);
  // Two more hits of the same combo: the second at full damage, the third (third counted hit)
  // at 80 %.
  Hit();
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(880));
  Hit();
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(840));
  EXPECT_EQ(defender()->GetComboHits(), 3);
  EXPECT_EQ(defender()->GetComboWeight(), 3);
  EXPECT_EQ(defender()->GetComboDamage(), FixedFromInt(160));
  // The same move hitting twice counts once toward the combo's weight.
  Hit(1, 0, 0, serial_);
  EXPECT_EQ(defender()->GetComboWeight(), 3);
  EXPECT_EQ(defender()->GetComboHits(), 4);
  defender()->EndCombo();
  EXPECT_EQ(defender()->GetComboHits(), 0);
  EXPECT_EQ(defender()->GetMaxComboHits(), 4);
  EXPECT_EQ(defender()->GetJuggleCounter(), -1);
}

TEST_F(HitReaction, KnockoutThresholds) {
  struct Case {
    int32_t vitality;
    int32_t set;
    uint8_t hitClass;
    int32_t knockedOut;
    int32_t left;
    int32_t kind;
    int32_t script;
  } cases[] = {
      // 50 at a ratio below 0.15 is softened to 37.5, rounded up to 38: exactly 38 left gives 0,
      // which does not knock out...
      {38, 0, 0, 0, 0, 21, datagen::kSampleHitReaction},
      // ... unless the hit is a super (hit class 0x20): its standing reaction, which would end
      // on the feet, becomes the air hit.
      {38, 0, 0x20, 1, 0, 23, datagen::kSampleAirHit},
      // 30 left: 38 exceeds it, so the excess is taken unsoftened: 30 + (50 - 40) = 40. An
      // ordinary finishing blow plays the finishing pose, which ends on the ground.
      {30, 0, 0, 1, 0, 21, datagen::kSampleFinish},
      // A row whose damage is negative never knocks out.
      {30, 1, 0, 0, 0, 21, datagen::kSampleHitReaction},
  };
  for (const Case& c : cases) {
    defender()->SetGaugeValue(kGaugeVitality, FixedFromInt(c.vitality));
    defender()->SetGaugeValue(kGaugeRecoverable, FixedFromInt(c.vitality));
    Hit(1, 0, c.set, -1, c.hitClass);
    EXPECT_EQ(defender()->IsKnockedOut(), c.knockedOut) << c.vitality << " " << int(c.hitClass);
    EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(c.left));
    EXPECT_EQ(defender()->GetStateKind(), c.kind) << c.vitality << " " << int(c.hitClass);
    EXPECT_EQ(defender()->GetScriptEntryIndex(), c.script) << c.vitality << " " << int(c.hitClass);
    if (c.knockedOut) {
      EXPECT_EQ(defender()->IsControlEnabled(), 0);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(HitReaction, DamageIsAtLeastOneAndTheExcessIsUnsoftened) {
  defender()->SetGaugeValue(kGaugeVitality, FixedFromInt(100));
  defender()->SetGaugeValue(kGaugeRecoverable, FixedFromInt(100));
  // Ratio 0.1: factor 0.75, 50 → 37.5 → 38.
  EXPECT_EQ(defender()->TakeDamage(FixedFromInt(50), 0, 0), 0);
  EXPECT_EQ(defender()->GetDamageTaken(), FixedFromInt(38));
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(62));
  // A tiny hit still takes a whole unit.
  defender()->TakeDamage(kFixedOne / 8, 0, 0);
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(61));
  // A zero hit takes nothing.
  defender()->TakeDamage(0, 0, 0);
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(61));
}

TEST_F(HitReaction, ArmourAbsorbsTwoHitsThenClearsItsMaskBit) {
  // An armour window on parts 0-2, mask bit 3, any level, two hits.
  const uint8_t armour[8] = {0x07, 0, 0, 0, 3, 0, 2, 0};
  defender()->OnKeyedMaskTrack(armour, 0x50000);
  ASSERT_TRUE(defender()->GetArmourWindow(0).active);
  Hit();
  // Taken from the plain row as recoverable damage, the state kept, the stop shortened by 2.
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(950));
  EXPECT_EQ(Gauge(defender(), kGaugeRecoverable), FixedFromInt(1000));
  EXPECT_EQ(defender()->GetStateKind(), 0);
  EXPECT_EQ(defender()->GetArmourState(), 2);
  Fixed stop;
  defender()->GetStopTimer(&stop);
  EXPECT_EQ(stop, FixedFromInt(4));
  EXPECT_EQ(defender()->GetComboHits(), 0);
  Hit();
  EXPECT_EQ(defender()->GetStateKind(), 0);
  EXPECT_EQ(defender()->GetScriptMask() & 8u, 0u);
  EXPECT_FALSE(defender()->GetArmourWindow(0).active);
  Hit();
  EXPECT_EQ(defender()->GetStateKind(), 21);
}

TEST_F(HitReaction, ThrowsAreNotAbsorbedAndTheirReactionPlays) {
  const uint8_t armour[8] = {0x07, 0, 0, 0, 0xFF, 0, 2, 0};
  defender()->OnKeyedMaskTrack(armour, 0x50000);
  Hit(2);
  EXPECT_EQ(defender()->GetArmourState(), 0);
  EXPECT_EQ(defender()->GetStateKind(), 21);
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(950));
  // A throw counts no combo.
  EXPECT_EQ(defender()->GetComboHits(), 0);
}

TEST_F(HitReaction, ContactBoxesOnlyMakeGuardingPossible) {
  ReceiveOnly(0, 0, 0, -1, 0);
  EXPECT_EQ(defender()->GetAttackContact(), 1);
  EXPECT_EQ(defender()->GetHitType(), -1);
  defender()->ApplyHitReaction();
  defender()->ApplyHitResult();
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(1000));
}

TEST_F(HitReaction, ShakeAlternatesAndFades) {
  defender()->SetShakeTimer(FixedFromInt(4));
  defender()->UpdateShakeOffset(kFixedOne);
  EXPECT_NEAR(defender()->GetShakeOffset().x, std::sin(0.75f * 1.5707964f) * 0.025f, 1e-6f);
  defender()->UpdateShakeOffset(kFixedOne);
  EXPECT_NEAR(defender()->GetShakeOffset().x, -std::sin(0.5f * 1.5707964f) * 0.025f, 1e-6f);
  defender()->UpdateShakeOffset(kFixedOne);
  defender()->UpdateShakeOffset(kFixedOne);
  EXPECT_EQ(defender()->GetShakeOffset().x, 0.0f);
}

TEST_F(HitReaction, NothingOutsideTheFight) {
  BattleSystem::Instance().SetPhase(kPhaseIdle);
  Hit();
  EXPECT_EQ(Gauge(defender(), kGaugeVitality), FixedFromInt(1000));
  EXPECT_EQ(defender()->GetStateKind(), 21);  // the reaction still plays
}

}  // namespace
