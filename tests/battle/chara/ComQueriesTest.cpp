// What the computer opponent reads of a character: in play, lying down, the guard an incoming
// attack asks for, the contact word of its own attacks and the body's invulnerable and armoured
// stretches.
#include "battle/chara/AttackBoxRecord.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/battle/chara/TwoFighters.h"

namespace {

using namespace charatest;  // the input words

using ComQueries = fighters::TwoFighters;

TEST_F(ComQueries, InPlayWhileInControlAndStanding) {
  EXPECT_EQ(defender()->IsActive(), 1);
  defender()->SetControlEnabled(0);
  EXPECT_EQ(defender()->IsActive(), 0);
  defender()->SetControlEnabled(1);
  defender()->SetKnockedOut(1);
  EXPECT_EQ(defender()->IsActive(), 0);
}

TEST_F(ComQueries, EngagedOnlyWhileLyingDownWithDownTimeLeft) {
  EXPECT_EQ(defender()->IsEngaged(), 0);
  defender()->SetDownTime(FixedFromInt(30));
  EXPECT_EQ(defender()->IsEngaged(), 0);  // down time alone, still standing
  defender()->SetStateRequest(kStateDown, 0, datagen::kSampleDown, 1);
  ASSERT_EQ(defender()->GetStateKind(), kStateDown);
  EXPECT_EQ(defender()->IsEngaged(), 1);
  defender()->SetDownTime(0);
  EXPECT_EQ(defender()->IsEngaged(), 0);
}

TEST_F(ComQueries, RequiredPostureFollowsTheIncomingAttacksHeight) {
  EXPECT_EQ(defender()->GetRequiredPosture(), -1);  // nothing on its way
  struct Case {
    uint8_t pool;
    uint8_t height;
    int32_t posture;
  } cases[] = {
      {0, 0, 0},   // a proximity box of a mid attack: either guard
      {0, 1, 1},   // an overhead: stand
      {0, 2, 2},   // a low: crouch
      {1, 2, 2},   // the strike itself, low
      {2, 0, -1},  // a throw cannot be guarded
  };
  for (const Case& c : cases) {
    ReceiveOnly(c.pool, c.height, 0, -1, 0);
    EXPECT_EQ(defender()->GetRequiredPosture(), c.posture) << int(c.pool) << " " << int(c.height);
    defender()->ApplyHitReaction();
    defender()->ApplyHitResult();
    defender()->SetAttackContact(0);  // the next attack pass starts without contact
    EXPECT_EQ(defender()->GetRequiredPosture(), -1);
    TearDown();
    SetUp();
  }
}

TEST_F(ComQueries, StatusWordTellsHitFromGuarded) {
  EXPECT_EQ(attacker()->GetStatusWord(0), 0u);
  Hit();
  EXPECT_EQ(attacker()->GetStatusWord(0), 1u);
  EXPECT_EQ(attacker()->GetStatusWord(2), 0u);  // no such word
  TearDown();
  SetUp();
  Hold(L, 4);
  Hit();
  ASSERT_EQ(defender()->GetStateKind(), 22);
  EXPECT_EQ(attacker()->GetStatusWord(0), 2u);
  // A new script clears it.
  attacker()->ReleaseBoxes();
  EXPECT_EQ(attacker()->GetStatusWord(0), 0u);
}

TEST_F(ComQueries, ModelStatusMarksInvulnerableAndArmouredStretches) {
  // A script frame of the standing character: its body is open to strikes.
  defender()->UpdateVulnerability();
  defender()->OnScriptFrame();
  ASSERT_NE(defender()->GetEffectiveMask(kPoolStrike), 0u);
  EXPECT_EQ(defender()->GetModelStatus(), 0u);
  // An armour window on parts 0-2 with two hits to absorb.
  const uint8_t armour[8] = {0x07, 0, 0, 0, 3, 0, 2, 0};
  defender()->OnKeyedMaskTrack(armour, 0x50000);
  EXPECT_EQ(defender()->GetModelStatus(), 0x200u);
  Hit();
  Hit();  // the second absorbed hit uses the window up
  EXPECT_EQ(defender()->GetModelStatus(), 0u);
  // A mask track that leaves no body part open to strikes.
  const uint8_t closed[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // group 1 (strikes), mask 0
  defender()->OnMaskTrack(closed);
  EXPECT_EQ(defender()->GetEffectiveMask(kPoolStrike), 0u);
  EXPECT_EQ(defender()->GetModelStatus(), 0x100u);
}

}  // namespace
