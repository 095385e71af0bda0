// The character that carries props (roster 9) against another generated character: its props
// held at the round start, their durability under damage, the knock-away toward the middle of
// the stage, the pick-up from the floor, the nodes of its own model that show them while held,
// and what the held flags change elsewhere (damage factors, sound cues, move conditions).
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CommandInterpreter.h"
#include "battle/chara/OptionPropSet.h"
#include "core/Result.h"
#include "graphics/model/ModelInstance.h"
#include "tests/battle/ForgetTheBattle.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"

namespace {

using charatest::CharacterRequest;

constexpr Fixed kOne = kFixedOne;
// Roster id of the character under test; SetUp gives it to player 0, so carrier() is always
// characters[0], while player 1 is character 4, which gets no props and no special flags.
constexpr int32_t kCarrier = 9;

// Parameterised so that PropCharacterCostume can reuse SetUp with another costume; the plain
// TEST_F cases never call GetParam and rely on the base Costume() returning 0.
class PropCharacter : public ::testing::TestWithParam<int32_t> {
 protected:
  // Order matters here: the manager is shut down and restarted empty, each character's files are
  // written into the temporary root before they are requested, and the setup is handed to the
  // battle system before the characters are set up from it. The opponents are linked before
  // StartRound, and the collision passes are bound last, to the same two characters as both
  // attackers and targets.
  void SetUp() override {
    manager = CharacterDataManager::Instance();
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
    setup.Reset();
    setup.playerCount = 2;
    setup.commonWord = 1;
    const int32_t ids[2] = {kCarrier, 4};
    for (int32_t p = 0; p < 2; ++p) {
      BattlePlayerSetup& player = setup.players[p];
      player.characterId = ids[p];
      // Only the carrier takes the fixture's costume; the opponent always uses costume 0.
      player.costume = p == 0 ? Costume() : 0;
      player.colour = 0;
      player.vitality = player.vitalityMax = FixedFromInt(1000);
      player.recoverableVitality = player.recoverableVitalityMax = FixedFromInt(1000);
      player.superGaugeMax = FixedFromInt(1000);
      player.revengeGaugeMax = FixedFromInt(400);
      player.stunMax = FixedFromInt(1100);
      for (int32_t& option : player.options) option = 0;
      Write(ids[p], player.costume);
      manager->Request(CharacterRequest(ids[p], player.costume), 1);
    }
    BattleSystem::Instance().UseSetupDirectly(setup);
    BattleSystem::Instance().SetPhase(kPhaseFight);
    for (int32_t p = 0; p < 2; ++p) {
      characters[p] = new BattleCharacter(p);
      ASSERT_EQ(characters[p]->Setup(&setup), kOk);
    }
    characters[0]->SetOpponent(characters[1]);
    characters[1]->SetOpponent(characters[0]);
    start.setup = &setup;
    for (BattleCharacter* c : characters) c->StartRound(&start);
    passes.Bind(characters, characters, 2);
  }
  // Characters are deleted before the data manager shuts down, the reverse of the order in which
  // SetUp made them.
  void TearDown() override {
    for (BattleCharacter* c : characters) delete c;
    manager->Shutdown();
    ForgetTheBattle();
  }
  virtual int32_t Costume() const { return 0; }
  // Writes the common, costume and colour-0 files compressed with WriteEmz, and the voice file
  // uncompressed, each at the path the matching Make*Path helper gives.
  void Write(int32_t id, int32_t costume) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, costume);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, costume)));
    MakeColourPath(path, sizeof path, id, costume, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, costume, 0)));
    MakeVoicePath(path, sizeof path, id);
    root.Write(path, datagen::BuildCharacterVoice(id));
  }
  BattleCharacter* carrier() { return characters[0]; }
  // GetPropValues fills three values for prop k: durability, the displayed value and the maximum
  // (100 for the claw, 150 for the mask, as read back in the first test).
  Fixed Durability(int32_t k) {
    Fixed v[3];
    carrier()->GetPropValues(v, k);
    return v[0];
  }
  Fixed Displayed(int32_t k) {
    Fixed v[3];
    carrier()->GetPropValues(v, k);
    return v[1];
  }
  // Frames of the attachment job's prop update.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) carrier()->UpdateProps(kOne);
  }
  // Reads the slot's node on the carrier's own main model, not on the prop model.
  bool GimmickShown(int32_t slot) {
    return carrier()->GetMainModel()->IsNodeVisible(carrier()->GetGimmickNode(slot)) != 0;
  }

  // Holds the generated files for the lifetime of the fixture, so the manager can still load them
  // during the test.
  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
  BattleSetup setup;
  RoundStartInfo start = {};
  BattleCharacter* characters[2] = {};
  CharacterCollisionPasses passes;
};

TEST_F(PropCharacter, BothPropsAreHeldAtFullDurabilityWhenTheRoundStarts) {
  OptionPropSet* props = carrier()->GetOptionPropSet();
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(carrier()->GetOptionProps(), props);
  EXPECT_EQ(props->GetProp(0)->GetKind(), kPropClaw);
  EXPECT_EQ(props->GetProp(1)->GetKind(), kPropMaskWithBands);
  // Flags 0, 1 and 2 read the two held words; 3 is never set.
  EXPECT_EQ(carrier()->GetSpecialFlag(0), 1);
  EXPECT_EQ(carrier()->GetSpecialFlag(1), 1);
  EXPECT_EQ(carrier()->GetSpecialFlag(2), 1);
  EXPECT_EQ(carrier()->GetSpecialFlag(3), 0);
  Fixed values[3];
  carrier()->GetPropValues(values, 0);
  EXPECT_EQ(values[0], FixedFromInt(100));
  EXPECT_EQ(values[1], FixedFromInt(100));
  EXPECT_EQ(values[2], FixedFromInt(100));
  carrier()->GetPropValues(values, 1);
  EXPECT_EQ(values[2], FixedFromInt(150));
  EXPECT_EQ(carrier()->GetPropHoldPoint(0), 22);
  EXPECT_EQ(carrier()->GetPropHoldPoint(1), 31);
  // The held claw and mask show on the figure's own nodes.
  EXPECT_GE(carrier()->GetGimmickNode(4), 0);
  EXPECT_GE(carrier()->GetGimmickNode(5), 0);
  EXPECT_TRUE(GimmickShown(4));
  EXPECT_TRUE(GimmickShown(5));
  // Everyone else has no props and no flags.
  EXPECT_EQ(characters[1]->GetOptionPropSet(), nullptr);
  EXPECT_EQ(characters[1]->GetSpecialFlag(0), 0);
}

// d = max(a, 5.0); displayed = min(durability x 1.0499878, maximum).
TEST_F(PropCharacter, AHitCostsAtLeastFiveOfDurabilityAndTheDisplayedValueRunsAhead) {
  // The hit, what it costs.
  const Fixed cases[][2] = {{3 * kOne, 5 * kOne}, {20 * kOne, 20 * kOne}, {5 * kOne + 1, 5 * kOne + 1}};
  // Each case starts again from full durability; otherwise the costs would add up. A cost of 3 is
  // raised to the floor of 5, and 5 plus one raw unit shows that a value just above the floor is
  // kept as it is.
  for (const auto& c : cases) {
    carrier()->InitProps();
    carrier()->DamageProps(c[0]);
    EXPECT_EQ(100 * kOne - Durability(0), c[1]);
    EXPECT_EQ(150 * kOne - Durability(1), c[1]);
    // 0x10CCC over 0x10000 is the 1.0499878 factor; for a claw at 80 the displayed value is about
    // 84, under the cap of 100.
    EXPECT_EQ(Displayed(0), std::min(FixedMul(Durability(0), 0x10CCC), 100 * kOne));
    EXPECT_EQ(Displayed(1), std::min(FixedMul(Durability(1), 0x10CCC), 150 * kOne));
    // Every hit restarts the display timer at 60 frames.
    EXPECT_EQ(carrier()->GetPropDamageTimer(), 60 * kOne);
  }
}

TEST_F(PropCharacter, DurabilityRecoversTowardTheDisplayedValueOnceTheDisplayTimerRunsOut) {
  carrier()->DamageProps(20 * kOne);
  const Fixed displayed = Displayed(0);
  ASSERT_EQ(Durability(0), 80 * kOne);
  // The timer runs down by one per update, so 59 updates leave durability unchanged.
  for (int32_t i = 0; i < 59; ++i) carrier()->UpdatePropDurability(kOne);
  EXPECT_EQ(Durability(0), 80 * kOne);
  // From 80 the first recovery frame adds exactly one. The 20 further frames would pass the
  // displayed value of about 84, so the equality below shows recovery stopping at that value.
  carrier()->UpdatePropDurability(kOne);  // the timer reaches 0: the first frame of recovery
  EXPECT_EQ(Durability(0), 81 * kOne);
  for (int32_t i = 0; i < 20; ++i) carrier()->UpdatePropDurability(kOne);
  EXPECT_EQ(Durability(0), displayed);
}

TEST_F(PropCharacter, APropWithFiveOrLessLeftIsKnockedAwayByAnyHit) {
  // 100 - 19 x 5 = 5 left: the next hit, however light, knocks the claw away; the mask (150)
  // keeps 50.
  for (int32_t i = 0; i < 19; ++i) carrier()->DamageProps(kOne);
  ASSERT_EQ(Durability(0), 5 * kOne);
  EXPECT_EQ(carrier()->GetSpecialFlag(0), 1);
  // Even a half-unit hit takes the last 5, so both values drop to 0, flag 0 clears, slot 4 hides
  // and the claw gets the knock-away request. The mask pays 5 on each of the 20 hits: 150 - 100 =
  // 50.
  carrier()->DamageProps(kOne / 2);
  EXPECT_EQ(carrier()->GetSpecialFlag(0), 0);
  EXPECT_EQ(Durability(0), 0);
  EXPECT_EQ(Displayed(0), 0);
  EXPECT_EQ(carrier()->GetSpecialFlag(1), 1);
  EXPECT_EQ(Durability(1), 50 * kOne);
  EXPECT_FALSE(GimmickShown(4));
  EXPECT_TRUE(GimmickShown(5));
  EXPECT_EQ(carrier()->GetOptionPropSet()->GetProp(0)->GetRequest(), kPropRequestKnockAway);
}

TEST_F(PropCharacter, AKnockedAwayPropFliesTowardTheMiddleAndLiesThere) {
  struct Case {
    float x;
    int32_t prop;
    Vec4 landing;
  };
  // From x = 2.0 toward 0.5; from -1.0 toward 0.5; the claw lands 0.3 high, the mask on the floor.
  const Case cases[] = {{2.0f, 0, {0.5f, 0.3f, -0.55f, 1}}, {-1.0f, 1, {0.5f, 0.0f, -0.55f, 1}}};
  for (const Case& c : cases) {
    // Each case resets the props and runs one frame with both props held before the carrier is
    // moved. Updating every point makes the reference point follow the new position.
    carrier()->InitProps();
    Frames(1);
    carrier()->SetPosition(Vec4{c.x, 0.0f, 0.0f, 1.0f});
    carrier()->UpdatePoints(0xFFFFFFFFu);
    // SetSubObjectState with a prop index drops that prop, and the next frame reports the
    // knock-away.
    carrier()->SetSubObjectState(c.prop);
    Frames(1);
    OptionProp* prop = carrier()->GetOptionPropSet()->GetProp(c.prop);
    EXPECT_EQ(prop->GetState(), kPropEventKnockedAway);
    for (int32_t i = 0; i < 120 && prop->GetRawState() == kPropFlying; ++i) Frames(1);
    ASSERT_EQ(prop->GetRawState(), kPropLying);
    const float x = carrier()->GetPointPosition(kPointReference)->x;
    // The landing point is 1.5 from the carrier's reference x, toward the middle: 2.0 - 1.5 = 0.5,
    // and -1.0 + 1.5 = 0.5. The reference point may sit off the set position, hence the 0.3
    // tolerance on the line after.
    EXPECT_NEAR(prop->GetPosition().x, x + (x < 0 ? 1.5f : -1.5f), 1e-5f);
    EXPECT_NEAR(prop->GetPosition().x, c.landing.x, 0.3f);
    EXPECT_FLOAT_EQ(prop->GetPosition().y, c.landing.y);
    EXPECT_FLOAT_EQ(prop->GetPosition().z, c.landing.z);
  }
}

TEST_F(PropCharacter, StandingOverALyingPropTakesItBack) {
  carrier()->SetSubObjectState(0);
  // 120 frames let the dropped claw finish its flight and lie.
  for (int32_t i = 0; i < 120; ++i) Frames(1);
  OptionProp* prop = carrier()->GetOptionPropSet()->GetProp(0);
  ASSERT_EQ(prop->GetRawState(), kPropLying);
  // Too far (0.3 away): nothing; within 0.25: taken back.
  const float at = prop->GetPosition().x;
  carrier()->SetPosition(Vec4{at + 0.3f, 0.0f, 0.0f, 1.0f});
  carrier()->UpdatePoints(0xFFFFFFFFu);
  // The gap between the reference point and the set position is measured, so the next two
  // placements put the reference point exactly 0.3 and then 0.2 from the lying claw.
  const float offset = carrier()->GetPointPosition(kPointReference)->x - (at + 0.3f);
  carrier()->SetPosition(Vec4{at + 0.3f - offset, 0.0f, 0.0f, 1.0f});
  carrier()->UpdatePoints(0xFFFFFFFFu);
  passes.PropPickupPass();
  EXPECT_EQ(carrier()->GetSpecialFlag(0), 0);
  carrier()->SetPosition(Vec4{at + 0.2f - offset, 0.0f, 0.0f, 1.0f});
  carrier()->UpdatePoints(0xFFFFFFFFu);
  passes.PropPickupPass();
  EXPECT_EQ(carrier()->GetSpecialFlag(0), 1);
  // Taking the claw back restores its full 100 of durability and shows slot 4 again; the prop
  // reports taken-back for one frame, then held.
  EXPECT_EQ(Durability(0), 100 * kOne);
  EXPECT_TRUE(GimmickShown(4));
  Frames(1);
  EXPECT_EQ(prop->GetState(), kPropEventTakenBack);
  Frames(1);
  EXPECT_EQ(prop->GetRawState(), kPropHeld);
}

TEST_F(PropCharacter, AScriptCanHideTheHeldPropsNodeButNotShowAPropThatIsOff) {
  // The first argument chooses hidden (0) or shown (1). Showing slot 4 has no effect once the claw
  // is dropped, and ResetGimmickNodes keeps it hidden while the held mask's slot 5 stays shown;
  // only InitProps brings it back.
  carrier()->SetGimmickNodeVisible(0, 4);
  EXPECT_FALSE(GimmickShown(4));
  carrier()->SetGimmickNodeVisible(1, 4);
  EXPECT_TRUE(GimmickShown(4));
  carrier()->SetSubObjectState(0);
  carrier()->SetGimmickNodeVisible(1, 4);
  EXPECT_FALSE(GimmickShown(4));
  carrier()->ResetGimmickNodes();
  EXPECT_FALSE(GimmickShown(4));
  EXPECT_TRUE(GimmickShown(5));
  carrier()->InitProps();
  EXPECT_TRUE(GimmickShown(4));
}

TEST_F(PropCharacter, WithoutItsMaskTheCarrierTakesAQuarterMoreDamage) {
  BattleCharacter* other = characters[1];
  const Fixed before = carrier()->GetGauge(kGaugeVitality).value;
  carrier()->TakeDamage(FixedFromInt(40), 2, 0);
  const Fixed masked = before - carrier()->GetGauge(kGaugeVitality).value;
  // Dropping the mask raises the carrier's damage from 40 to 50, a factor of 1.25. The opponent's
  // 100 becomes 110 while the carrier is bare.
  carrier()->SetSubObjectState(1);
  const Fixed middle = carrier()->GetGauge(kGaugeVitality).value;
  carrier()->TakeDamage(FixedFromInt(40), 2, 0);
  const Fixed bare = middle - carrier()->GetGauge(kGaugeVitality).value;
  EXPECT_EQ(masked, FixedFromInt(40));
  EXPECT_EQ(bare, FixedFromInt(50));
  // And its blows land harder without it (1.0999908).
  const Fixed otherBefore = other->GetGauge(kGaugeVitality).value;
  other->TakeDamage(FixedFromInt(100), 2, 0);
  EXPECT_EQ(otherBefore - other->GetGauge(kGaugeVitality).value, FixedFromInt(110));
}

TEST_F(PropCharacter, TheMoveContextCarriesTheHeldFlags) {
  MoveContext context;
  ASSERT_TRUE(carrier()->FillMoveContext(&context));
  EXPECT_EQ(context.special0, 1);
  EXPECT_EQ(context.special1, 1);
  // special0 and special1 mirror flags 0 and 1, so dropping the claw clears only special0.
  carrier()->SetSubObjectState(0);
  ASSERT_TRUE(carrier()->FillMoveContext(&context));
  EXPECT_EQ(context.special0, 0);
  EXPECT_EQ(context.special1, 1);
}

class PropCharacterCostume : public PropCharacter {
 protected:
  int32_t Costume() const override { return GetParam(); }
};

TEST_P(PropCharacterCostume, EachCostumeCarriesItsOwnProps) {
  OptionPropSet* props = carrier()->GetOptionPropSet();
  ASSERT_NE(props, nullptr);
  // Costume 0 carries the claw and the banded mask; costume 1 carries the plain claw and the plain
  // mask.
  EXPECT_EQ(props->GetProp(0)->GetKind(), GetParam() == 0 ? kPropClaw : kPropClawPlain);
  EXPECT_EQ(props->GetProp(1)->GetKind(), GetParam() == 0 ? kPropMaskWithBands : kPropMask);
}

INSTANTIATE_TEST_SUITE_P(Costumes, PropCharacterCostume, ::testing::Values(0, 1));

}  // namespace
