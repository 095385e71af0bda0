// A sample fighter's dynamics chains (ponytail and belt tails) driven from the character: the
// warm-up after a round reset, the steps after a script start, following the bones while stopped,
// and the hair lagging behind a moving fighter.
#include <gtest/gtest.h>

#include "battle/chara/ScdChain.h"
#include "battle/chara/ScdChains.h"
#include "graphics/model/ModelInstance.h"
#include "tests/battle/chara/TwoFighters.h"

namespace {

class CharacterDynamics : public fighters::TwoFighters {
 protected:
  BattleCharacter* fighter() { return defender(); }
  ScdChain* Hair() { return fighter()->GetDynamics()->GetChain(0); }
  ScdParticle* HairTip() { return Hair()->Particle(Hair()->ParticleCount() - 1); }
  // The attachment job's first part for one frame.
  void Frame(Fixed step = kFixedOne) {
    fighter()->BuildPose();
    fighter()->BuildWorldMatrix();
    fighter()->UpdateModel();
    fighter()->UpdateDynamics(step);
    fighter()->CommitPose();
  }
  void MoveX(float dx) {
    Vec4 p = *fighter()->GetPosition();
    p.x += dx;
    fighter()->SetPosition(p);
  }
};

TEST_F(CharacterDynamics, TheSampleCostumeCarriesAPonytailAndTwoBeltTails) {
  ScdChains* chains = fighter()->GetDynamics();
  ASSERT_NE(chains, nullptr);
  EXPECT_EQ(chains->GetBlockResult(), kOk);
  ASSERT_EQ(chains->GetChainCount(), 2);
  EXPECT_EQ(chains->GetForceCallback(), &ScdStageForceCallback);
  const ScdChain* hair = chains->GetChain(0);
  const ScdChain* cloth = chains->GetChain(1);
  ASSERT_EQ(hair->StrandCount(), 1);
  EXPECT_EQ(hair->Strand(0).count, 5);
  ASSERT_EQ(cloth->StrandCount(), 2);
  EXPECT_EQ(cloth->Strand(0).count, 4);
  EXPECT_EQ(cloth->Strand(1).count, 4);
  for (const ScdChain* chain : {hair, cloth}) {
    for (int32_t i = 0; i < chain->ConstraintCount(); ++i) EXPECT_EQ(chain->Constraint(i).invalid, 0) << i;
    for (int32_t i = 0; i < chain->ColliderCount(); ++i) EXPECT_EQ(chain->Collider(i).bound, 1) << i;
  }
}

TEST_F(CharacterDynamics, TheFirstFrameAfterAResetWarmsUpBeforeAnythingIsDrawn) {
  ASSERT_EQ(fighter()->GetDynamicsDriveState(), 0);
  Frame();
  EXPECT_EQ(fighter()->GetDynamicsDriveState(), 3);
  // Thirty steps of gravity and springs have moved the tip off its node's rest place, and the
  // tip's node is drawn where the particle is.
  Mat44 node;
  fighter()->GetMainModel()->GetNodeWorldMatrix(HairTip()->node, node);
  EXPECT_NEAR(node.m[3][1], HairTip()->position.y, 1e-5f);
  EXPECT_NE(HairTip()->previous.y, HairTip()->beforePrevious.y);
  // The ponytail hangs behind the head, below its root.
  const ScdParticle* root = Hair()->Particle(0);
  EXPECT_LT(HairTip()->position.y, root->position.y - 0.1f);
}

TEST_F(CharacterDynamics, DuringHitStopTheChainsFollowTheirBonesWithoutSwinging) {
  Frame();
  Frame();
  fighter()->SetStopTimer(FixedFromInt(10));
  ASSERT_TRUE(fighter()->IsStopped());
  const Vec4 velocity = HairTip()->velocity;
  const Vec4 before = HairTip()->position;
  const Vec4 rootBefore = Hair()->Particle(0)->position;
  MoveX(0.25f);
  Frame();
  // The tip moves exactly as the root did (the stance's breathing moves the head a little).
  const Vec4 root = Hair()->Particle(0)->position;
  EXPECT_NEAR(root.x - rootBefore.x, 0.25f, 0.01f);
  EXPECT_EQ(HairTip()->velocity.x, velocity.x);
  EXPECT_EQ(HairTip()->velocity.y, velocity.y);
  EXPECT_NEAR(HairTip()->position.x - before.x, root.x - rootBefore.x, 1e-5f);
  EXPECT_NEAR(HairTip()->position.y - before.y, root.y - rootBefore.y, 1e-5f);
  // A script start steps the chains twice even while stopped, then they follow again.
  fighter()->LowerDynamicsDriveState(1);
  Frame();
  EXPECT_EQ(fighter()->GetDynamicsDriveState(), 2);
  EXPECT_NE(HairTip()->velocity.y, velocity.y);
  Frame();
  EXPECT_EQ(fighter()->GetDynamicsDriveState(), 3);
  const Vec4 settled = HairTip()->velocity;
  Frame();
  EXPECT_EQ(HairTip()->velocity.y, settled.y);
  // A separation forces one step.
  fighter()->LowerDynamicsDriveState(4);
  EXPECT_EQ(fighter()->GetDynamicsDriveState(), 3);
  fighter()->SetDynamicsDriveState(4);
  Frame();
  EXPECT_EQ(fighter()->GetDynamicsDriveState(), 3);
  EXPECT_NE(HairTip()->velocity.y, settled.y);
}

TEST_F(CharacterDynamics, TheHairTrailsBehindAFighterOnTheMove) {
  for (int i = 0; i < 60; ++i) Frame();
  const float restOffset = HairTip()->position.x - Hair()->Particle(0)->position.x;
  // Ten frames at 4 m/s toward +x: the tip lags behind the root.
  for (int i = 0; i < 10; ++i) {
    MoveX(4.0f / 60.0f);
    Frame();
  }
  const float movingOffset = HairTip()->position.x - Hair()->Particle(0)->position.x;
  EXPECT_LT(movingOffset, restOffset - 0.01f);
  // Standing still again it swings back past its lag and settles near its rest.
  for (int i = 0; i < 240; ++i) Frame();
  const float settledOffset = HairTip()->position.x - Hair()->Particle(0)->position.x;
  EXPECT_NEAR(settledOffset, restOffset, 0.02f);
}

TEST_F(CharacterDynamics, ACharacterWithoutADynamicsBlockHasNoChains) {
  attacker()->ReleaseDynamics();
  EXPECT_EQ(attacker()->GetDynamics(), nullptr);
  attacker()->UpdateDynamics(kFixedOne);
  attacker()->PrewarmDynamics();
}

}  // namespace
