#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CollisionBoxPool.h"
#include "core/Result.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"

namespace {

using charatest::CharacterRequest;

// Two generated characters loaded, set up and started as a round begins.
class CharacterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = CharacterDataManager::Instance();
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
    setup.Reset();
    setup.playerCount = 2;
    const int32_t ids[2] = {0, 3};
    for (int32_t p = 0; p < 2; ++p) {
      BattlePlayerSetup& player = setup.players[p];
      player.characterId = ids[p];
      player.costume = p;
      player.colour = 0;
      player.vitality = player.vitalityMax = FixedFromInt(1000);
      player.recoverableVitality = FixedFromInt(400);
      player.recoverableVitalityMax = FixedFromInt(1000);
      player.superGauge = FixedFromInt(250);
      player.superGaugeMax = FixedFromInt(1000);
      player.revengeGauge = 0;
      player.revengeGaugeMax = FixedFromInt(400);
      player.stun = 0;
      player.stunMax = FixedFromInt(1100);
      Write(ids[p], p, 0);
      manager->Request(CharacterRequest(ids[p], p, 0), 1);
    }
    for (int32_t p = 0; p < 2; ++p) {
      characters[p] = new BattleCharacter(p);
      ASSERT_EQ(characters[p]->Setup(&setup), kOk);
    }
    characters[0]->SetOpponent(characters[1]);
    characters[1]->SetOpponent(characters[0]);
    start.setup = &setup;
    start.roundIndex = 0;
    for (BattleCharacter* character : characters) character->StartRound(&start);
  }
  void TearDown() override {
    for (BattleCharacter* character : characters) delete character;
    manager->Shutdown();
  }
  void Write(int32_t id, int32_t costume, int32_t colour) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, costume);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, costume)));
    MakeColourPath(path, sizeof path, id, costume, colour);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, costume, colour)));
    MakeVoicePath(path, sizeof path, id);
    root.Write(path, datagen::BuildCharacterVoice(id));
  }

  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
  BattleSetup setup;
  RoundStartInfo start = {};
  BattleCharacter* characters[2] = {};
};

// Waist height of a generated figure in its stance: thigh, shin, ankle and 0.05 of scale, less
// the stance's 0.05 dip (the generator's proportions for height h and leg factor 1).
float StanceWaistHeight(float height) {
  const float s = height / 1.75f;
  return (0.42f + 0.42f + 0.08f + 0.05f) * s - 0.05f;
}

TEST_F(CharacterFixture, StartPositionsAndFacings) {
  EXPECT_FLOAT_EQ(characters[0]->GetPosition()->x, -1.5f);
  EXPECT_FLOAT_EQ(characters[1]->GetPosition()->x, 1.5f);
  EXPECT_EQ(characters[0]->GetFacing(), 0);
  EXPECT_EQ(characters[1]->GetFacing(), 1);
  EXPECT_EQ(characters[0]->IsMirrored(), 0);
  EXPECT_EQ(characters[1]->IsMirrored(), 1);
  EXPECT_FLOAT_EQ(characters[1]->GetRotationAngles().y, 1.5707964f);
  EXPECT_FLOAT_EQ(characters[0]->GetRotationAngles().y, -1.5707964f);
  EXPECT_EQ(characters[0]->GetOpponentIndex(), 1);
  EXPECT_EQ(characters[0]->IsControlEnabled(), 0);
  EXPECT_EQ(characters[1]->GetBoxOwnerMask(), 2u);
}

TEST_F(CharacterFixture, GaugesComeFromThePlayerSetup) {
  Fixed value;
  characters[0]->GetRecoverableVitality(&value);
  EXPECT_EQ(value, FixedFromInt(400));
  characters[0]->GetSuperGaugeMax(&value);
  EXPECT_EQ(value, FixedFromInt(1000));
  characters[0]->GetStunMax(&value);
  EXPECT_EQ(value, FixedFromInt(1100));
  characters[0]->GetVitalityRatio(&value);
  EXPECT_EQ(value, 0x10000);
  characters[0]->GetSuperGaugeRatio(&value);
  EXPECT_EQ(value, 0x4000);
}

TEST_F(CharacterFixture, ModelsMotionsAndBonesFromTheBlocks) {
  for (BattleCharacter* character : characters) {
    ASSERT_NE(character->GetMainModel(), nullptr);
    EXPECT_EQ(character->GetSecondModel(), nullptr);
    ASSERT_NE(character->GetCurrentMotion(), nullptr);
    EXPECT_NE(character->GetOwnScriptPlayer(0), nullptr);
    EXPECT_NE(character->GetOwnScriptPlayer(1), nullptr);
    EXPECT_NE(character->GetBoxPool(1), nullptr);
    EXPECT_EQ(character->GetBoxPool(1)->GetCapacity(), 64);
    for (int32_t point = 0; point < 20; ++point) EXPECT_GE(character->GetModelBone(point), 0) << point;
    // Fallbacks: point 29 ("WAN") takes the waist, 31 the head.
    EXPECT_EQ(character->GetModelBone(29), character->GetModelBone(0));
    EXPECT_EQ(character->GetModelBone(31), character->GetModelBone(3));
    EXPECT_GE(character->GetNodeGroup(0), 0);
  }
  // Each character plays the other's script block through its second player.
  EXPECT_EQ(characters[0]->GetOwnScriptPlayer(1)->GetScript(),
            characters[1]->GetOwnScriptPlayer(1)->GetScript());
  EXPECT_NE(characters[0]->GetOwnScriptPlayer(0)->GetScript(),
            characters[0]->GetOwnScriptPlayer(1)->GetScript());
}

TEST_F(CharacterFixture, BodyPointsFollowTheStancePose) {
  const float waist = StanceWaistHeight(datagen::RosterLook(0).height);
  const Vec4* p0 = characters[0]->GetPointPosition(0);
  EXPECT_NEAR(p0->x, -1.5f, 1e-4f);
  EXPECT_NEAR(p0->y, waist, 1e-4f);
  EXPECT_FLOAT_EQ(p0->w, 1.0f);
  const Vec4* reference = characters[0]->GetPointPosition(25);
  EXPECT_NEAR(reference->x, -1.5f, 1e-5f);
  EXPECT_NEAR(reference->y, 0.0f, 1e-5f);
  // Point 36 is the midpoint of the hands' points 6 and 14.
  const Vec4* a = characters[0]->GetPointPosition(6);
  const Vec4* b = characters[0]->GetPointPosition(14);
  EXPECT_NEAR(characters[0]->GetPointPosition(36)->x, (a->x + b->x) * 0.5f, 1e-5f);
  EXPECT_NEAR(characters[0]->GetPointPosition(36)->y, (a->y + b->y) * 0.5f, 1e-5f);
  // Out-of-range indices answer point 0 and matrix 0.
  EXPECT_EQ(characters[0]->GetPointPosition(39), characters[0]->GetPointPosition(0));
  EXPECT_EQ(characters[0]->GetPointMatrix(32), characters[0]->GetPointMatrix(0));
  // The standing height of the reference pose: head end (30) over the ground point (28).
  EXPECT_GT(characters[0]->GetStandingHeight().y, 1.5f);
  EXPECT_NEAR(characters[0]->GetReferenceHeight(2), characters[0]->GetReferenceHeight(1) * 0.5f, 1e-6f);
  // The previous-frame copies equal the current values after the start.
  EXPECT_FLOAT_EQ(characters[1]->GetPreviousPointPosition(3)->y, characters[1]->GetPointPosition(3)->y);
}

TEST_F(CharacterFixture, BodyAndPushBoxesFromTheSizeTable) {
  const float s = datagen::RosterLook(0).height / 1.75f;
  const float b = datagen::RosterLook(0).build;
  const Vec4 waist = *characters[0]->GetPointPosition(0);
  // Part 0 spans point 0 alone: an upright box of 2W by 2H around it.
  const CollisionBox& part0 = characters[0]->GetBodyBox(0);
  EXPECT_NEAR(part0.GetCentre().x, waist.x, 1e-5f);
  EXPECT_NEAR(part0.GetCentre().y, waist.y, 1e-5f);
  EXPECT_NEAR(part0.GetCorner(1).x - part0.GetCorner(0).x, 2 * 0.16f * s * b, 1e-5f);
  EXPECT_NEAR(part0.GetCorner(0).y - part0.GetCorner(3).y, 2 * 0.1f * s, 1e-5f);
  // Push box 1 sits on the waist; push box 0 below it on the ground.
  const CollisionBox& push1 = characters[0]->GetPushBox(1);
  EXPECT_NEAR(push1.GetCentre().y, waist.y, 1e-5f);
  EXPECT_NEAR(push1.GetCorner(1).x - push1.GetCorner(0).x, 2 * 0.2f * s * b, 1e-5f);
  const CollisionBox& push0 = characters[0]->GetPushBox(0);
  EXPECT_NEAR(push0.GetCentre().y, waist.y - (0.1f * s + 0.15f * s), 1e-5f);
  // Throw box 0 is centred on the front of the body (facing 0: the larger of points 0 and 25).
  const float front = std::max(waist.x, characters[0]->GetPointPosition(25)->x);
  EXPECT_NEAR(characters[0]->GetThrowBox(0).GetCentre().x, front, 1e-5f);
  // Previous-frame boxes equal the current ones after the start.
  EXPECT_FLOAT_EQ(characters[0]->GetPreviousBodyBox(5).GetCentre().x, characters[0]->GetBodyBox(5).GetCentre().x);
  EXPECT_FLOAT_EQ(characters[0]->GetPreviousThrowBox(2).GetCentre().y, characters[0]->GetThrowBox(2).GetCentre().y);
  // The bounds hold the body.
  EXPECT_LT(characters[0]->GetBodyBoundsMin().y, waist.y);
  EXPECT_GT(characters[0]->GetBodyBoundsMax().y, waist.y);
}

TEST_F(CharacterFixture, MirroredCharacterRenumbersHurtMasksAndAdjustments) {
  BattleCharacter& mirrored = *characters[1];
  mirrored.SetVulnerabilityMask(1, (1u << 4) | (1u << 0) | (1u << 20));
  const float before13 = mirrored.GetBodyBox(13).GetRadius();
  const float before5 = mirrored.GetBodyBox(5).GetRadius();
  // An adjustment of part 5 with width 0 (the table's is kept) and half height 0.3.
  *mirrored.GetBoxAdjustment(0) = {1, 5, 0.0f, 0.0f, 0.0f, 0.3f, 0, 0};
  mirrored.UpdateBodyBoxes();
  EXPECT_EQ(mirrored.GetVulnerabilityMask(1), (1u << 12) | (1u << 0) | (1u << 22));
  // The mirrored character's part 5 is its part 13.
  EXPECT_GT(mirrored.GetBodyBox(13).GetRadius(), before13 + 0.2f);
  EXPECT_FLOAT_EQ(mirrored.GetBodyBox(5).GetRadius(), before5);
}

TEST_F(CharacterFixture, PartnerTableAndOpponentQueries) {
  EXPECT_EQ(characters[0]->GetMirroredPartIndex(25), 25);
  EXPECT_EQ(characters[0]->GetMirroredPartIndex(20), 22);
  EXPECT_EQ(characters[0]->GetMirroredPartIndex(4), 12);
  EXPECT_EQ(characters[0]->GetMirroredPartIndex(19), 11);
  EXPECT_EQ(characters[0]->GetMirroredPartIndex(35), 34);
  EXPECT_EQ(characters[1]->GetSidedPartIndex(4), 12);
  EXPECT_EQ(characters[0]->GetSidedPartIndex(4), 4);
  EXPECT_FLOAT_EQ(characters[0]->GetOpponentDistanceX(nullptr), 1000.0f);
  EXPECT_FLOAT_EQ(characters[1]->GetOpponentDistanceX(nullptr), 1000.0f);
  EXPECT_NEAR(characters[0]->GetOpponentDistanceX(characters[1]), 3.0f, 1e-4f);
  EXPECT_NEAR(characters[1]->GetOpponentDistanceX(characters[0]), 3.0f, 1e-4f);
  characters[0]->ComputeSideToFace();
  characters[1]->ComputeSideToFace();
  EXPECT_EQ(characters[0]->GetSideToFace(), 0);
  EXPECT_EQ(characters[1]->GetSideToFace(), 1);
}

TEST(BattleCharacterState, AirAndCrouchByStateKind) {
  BattleCharacter character(0);
  struct Case {
    int32_t kind;
    uint32_t flags;
    int32_t flag;
    int32_t air;
    int32_t crouch;
  };
  const Case cases[] = {{2, 0, 0, 1, 0},   {5, 0, 1, 1, 0},  {5, 0, 0, 0, 0},  {5, 2, 0, 1, 0},
                        {12, 2, 0, 1, 0},  {21, 2, 1, 0, 0}, {21, 2, 0, 1, 0}, {1, 0, 0, 0, 1},
                        {0, 1, 0, 0, 1},   {0, 0, 0, 0, 0},  {8, 2, 0, 0, 1}};
  for (const Case& c : cases) {
    character.SetStateKind(c.kind);
    character.SetStateFlagsWord(c.flags);
    EXPECT_EQ(character.IsInAir(c.flag), c.air) << c.kind << "/" << c.flags;
    EXPECT_EQ(character.IsCrouching(c.flag), c.crouch) << c.kind << "/" << c.flags;
  }
}

TEST(BattleCharacterMoves, SlideLaunchAndClamp) {
  BattleCharacter character(1);
  character.SetFacing(1);
  character.StartSlide(0.5f, 1.0f);
  EXPECT_FLOAT_EQ(character.GetMovementBody()->GetVelocity().x, 2.0f);
  EXPECT_FLOAT_EQ(character.GetMovementBody()->GetAcceleration().x, -2.0f);
  EXPECT_EQ(character.GetMovementBody()->GetModeWord(), 0x60006u);
  EXPECT_EQ(character.GetSlideTime(), kFixedOne);
  character.SetFacing(0);
  character.StartSlide(4.0f, 2.0f);
  EXPECT_FLOAT_EQ(character.GetMovementBody()->GetVelocity().x, -1.0f);
  EXPECT_FLOAT_EQ(character.GetMovementBody()->GetAcceleration().x, 0.25f);

  character.SetLanded(1);
  character.ApplyLaunch(Vec4{1.0f, 0.5f, 0, 0}, Vec4{0, -0.1f, 0, 0});
  EXPECT_EQ(character.HasLanded(), 0);
  EXPECT_FLOAT_EQ(character.GetMovementBody()->GetVelocity().x, -1.0f);

  character.SetPosition(Vec4{-4.0f, 0, 0, 1});
  character.ClampPositionX(3.0f);
  EXPECT_FLOAT_EQ(character.GetPosition()->x, -3.0f);
  EXPECT_EQ(BattleCharacter::SideOfX(1.0f, 1.0f, 1), 1);
  EXPECT_EQ(BattleCharacter::SideOfX(0.5f, 1.0f, 1), 0);
  EXPECT_EQ(BattleCharacter::SideOfX(1.5f, 1.0f, 0), 1);
}

}  // namespace

namespace {

// The angle in degrees of the rotation between two frames.
float TurnDegrees(const Mat44& before, const Mat44& after) {
  Mat44 inverse;
  Mat44Inverse(inverse, before);
  Mat44 relative;
  Mat44Multiply(relative, after, inverse);
  const float trace = relative.m[0][0] + relative.m[1][1] + relative.m[2][2];
  float c = (trace - 1.0f) * 0.5f;
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  return std::acos(c) * 57.29578f;
}

TEST_F(CharacterFixture, CrossFadeWeightsAreTheGroupOffsetsForEqualHeadings) {
  BattleCharacter& c = *characters[0];
  Motion* a = c.GetOwnMotion(0);
  Motion* b = c.GetOwnMotion(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const float offsets[6] = {0.2f, -0.5f, 1.5f, 0.4f, 0.0f, 0.7f};
  struct Case {
    int32_t kind;
    float expected[6];
  };
  const Case cases[] = {{1, {0.2f, 0.0f, 1.0f, 0.4f, 0.0f, 0.7f}}, {0, {0.8f, 1.0f, 0.0f, 0.6f, 1.0f, 0.3f}}};
  for (const Case& k : cases) {
    a->SetAnimation(0);
    b->SetAnimation(0);
    c.SetLayer(0, a, 0);
    c.SetLayer(1, b, 0);
    c.SetLayerCount(2);
    c.SetBlendReset(0);
    c.SetTransition(k.kind, offsets);
    c.UpdateMotionLayers();
    c.CrossFadeTurn();
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(c.GetCrossFadeWeights()[j], k.expected[j], 1e-6f) << k.kind << "/" << j;
    EXPECT_EQ(c.GetOutputMotion(), a);
  }
}

TEST_F(CharacterFixture, LayerWeightByMode) {
  BattleCharacter& c = *characters[0];
  const float expected[4] = {0.3f, 0.3f, 0.8f, 0.2f};
  for (int mode = 0; mode < 4; ++mode) {
    c.SetLayerWeights(mode, 0.3f, 0.8f);
    c.SelectLayerWeight();
    EXPECT_FLOAT_EQ(c.GetSelectedWeight(), expected[mode]) << mode;
  }
  c.SetLayerWeights(7, 0.9f, 0.9f);
  c.SelectLayerWeight();
  EXPECT_FLOAT_EQ(c.GetSelectedWeight(), 0.2f);
}

TEST_F(CharacterFixture, LookAtWeightsRampAndJumpByMask) {
  BattleCharacter& c = *characters[0];
  // While the dynamics have not run, both weights jump.
  EXPECT_EQ(c.GetLookAtMask(), 0xFu);
  c.LookAt();
  EXPECT_FLOAT_EQ(c.GetHeadWeight(), 1.0f);
  EXPECT_FLOAT_EQ(c.GetEyeWeight(), 1.0f);
  EXPECT_FLOAT_EQ(c.GetEyeTarget().y, characters[1]->GetPointPosition(3)->y);

  c.SetDynamicsDriveState(1);
  c.SetStateFlagsWord(0x4000 | 0x1000);  // neither head nor eyes wanted
  EXPECT_EQ(c.GetLookAtMask(), 0u);
  for (int frame = 1; frame <= 10; ++frame) {
    c.LookAt();
    if (frame < 10) {
      EXPECT_GT(c.GetHeadWeight(), 0.0f) << frame;
    }
  }
  EXPECT_NEAR(c.GetHeadWeight(), 0.0f, 1e-5f);
  c.SetStateFlagsWord(0);
  for (int frame = 1; frame <= 40; ++frame) {
    c.LookAt();
    if (frame < 39) {
      EXPECT_LT(c.GetHeadWeight(), 1.0f) << frame;
    }
  }
  EXPECT_NEAR(c.GetHeadWeight(), 1.0f, 1e-5f);
  // Kinds 21 and 23 jump both weights to 0 and the targets to the opponent.
  c.SetStateKind(21);
  EXPECT_EQ(c.GetLookAtMask(), 12u);
  c.LookAt();
  EXPECT_FLOAT_EQ(c.GetHeadWeight(), 0.0f);
  EXPECT_FLOAT_EQ(c.GetEyeWeight(), 0.0f);
}

TEST_F(CharacterFixture, LookAtTurnsTheNeckWithinItsLimit) {
  BattleCharacter& c = *characters[0];
  BattleCharacter& opponent = *characters[1];
  ModelInstance* model = c.GetMainModel();
  const int32_t neck = c.GetModelBone(24);
  ASSERT_GE(neck, 0);
  // The opponent's head far above: the head chain looks up as far as it may.
  opponent.SetPosition(Vec4{1.5f, 6.0f, 0.0f, 1.0f});
  opponent.UpdatePoints(0xFFFFFFFFu);
  opponent.SavePreviousTransforms();  // the look-at reads the head as the frame began
  c.BuildPose();
  const Mat44 before = model->WorldMatrices()[neck];
  const Mat44 headBefore = model->WorldMatrices()[c.GetModelBone(3)];
  c.LookAt();
  const float neckTurn = TurnDegrees(before, model->WorldMatrices()[neck]);
  EXPECT_GT(neckTurn, 1.0f);
  EXPECT_LE(neckTurn, 15.01f);
  const float headTurn = TurnDegrees(headBefore, model->WorldMatrices()[c.GetModelBone(3)]);
  EXPECT_GT(headTurn, neckTurn);
  EXPECT_LE(headTurn, 15.01f + 52.51f);

  // A target within 0.25 of the neck leaves the chain at rest: the opponent's head (point 3)
  // placed on this character's neck (point 24).
  const Vec4 headAbove = {opponent.GetPointPosition(3)->x - opponent.GetPosition()->x,
                          opponent.GetPointPosition(3)->y - opponent.GetPosition()->y, 0.0f, 0.0f};
  const Vec4 neckAt = *c.GetPointPosition(24);
  opponent.SetPosition(Vec4{neckAt.x - headAbove.x, neckAt.y - headAbove.y, neckAt.z, 1.0f});
  opponent.UpdatePoints(0xFFFFFFFFu);
  opponent.SavePreviousTransforms();  // the look-at reads the head as the frame began
  c.BuildPose();
  const Mat44 rest = model->WorldMatrices()[neck];
  c.SetDynamicsDriveState(0);
  c.LookAt();
  EXPECT_LT(TurnDegrees(rest, model->WorldMatrices()[neck]), 0.01f);
}

}  // namespace

namespace {

TEST_F(CharacterFixture, RecoveryEstimateByTheEntrysEndKind) {
  BattleCharacter& c = *characters[0];
  ActionScriptPlayer* player = c.GetScriptPlayer();
  // The round began in the stance, which the neutral list may cancel; the entries played here
  // stand for states that may not be cancelled, whose end is estimated.
  c.SetNeutralCancel(0);
  // The neutral jump ends when the character lands: no vertical acceleration gives 1000 frames.
  player->Play(datagen::kSampleJumpUp, 0);
  c.UpdateRecoveryEstimate();
  EXPECT_EQ(c.GetRecoveryEstimateFrames(), 1000);
  // Under gravity, at rest with the floor point on the ground, the landing is now: 0 frames.
  c.GetMovementBody()->SetAcceleration(Vec4{0, -0.04f, 0, 0});
  c.UpdateRecoveryEstimate();
  const float ground = c.GetPointPosition(28)->y;
  EXPECT_NEAR(ground, 0.0f, 1e-5f);
  EXPECT_EQ(c.GetRecoveryEstimateFrames(), 0);
  // From 1.0 above the floor: 1 - 0.02 t^2 = 0 at t = sqrt(50) = 7.07, whole frames 7.
  c.SetPosition(Vec4{-1.5f, 1.0f, 0.0f, 1.0f});
  c.UpdatePoints(0xFFFFFFFFu);
  c.UpdateRecoveryEstimate();
  EXPECT_EQ(c.GetRecoveryEstimateFrames(), 7);
  // A stop timer adds its whole frames.
  c.SetStopTimer(FixedFromInt(6));
  player->Play(0, 0);
  // The script's first frame: its motion track puts the stance on the ring's next player.
  player->Seek(0, -kFixedOne);
  player->Update(0);
  ASSERT_NE(c.GetCurrentMotion(), nullptr);
  c.GetCurrentMotion()->SetAnimation(0);
  c.GetCurrentMotion()->SetFrame(FixedFromInt(50));
  c.UpdateRecoveryEstimate();
  // Stance: 60 frames, at frame 50 nine remain, plus the six of the stop.
  EXPECT_EQ(c.GetRecoveryEstimateFrames(), 15);
}

TEST_F(CharacterFixture, TimersTickWithTheFrameStep) {
  BattleCharacter& c = *characters[0];
  c.SetStopTimer(FixedFromInt(2));
  c.SetRecoveryTime(0);
  c.SetLandingLock(FixedFromInt(1));
  c.SetStateEntered(1);
  c.AdvanceTimers();
  EXPECT_EQ(c.IsStateEntered(), 0);
  EXPECT_TRUE(c.IsStopped());
  EXPECT_EQ(c.GetRecoveryFrames(), 0);  // held while stopped
  c.AdvanceTimers();
  EXPECT_FALSE(c.IsStopped());
  EXPECT_EQ(c.GetRecoveryFrames(), 1);
  EXPECT_EQ(c.GetLandingLock(), 0);
  EXPECT_TRUE(c.IsRecoveryShort());
}

TEST_F(CharacterFixture, AttachedCharacterPutsItsPointOnThePartners) {
  BattleCharacter& held = *characters[1];
  BattleCharacter& thrower = *characters[0];
  // The held character's waist (point 0) goes onto the thrower's right hand (point 15).
  held.StoreHoldParams(1, 0, 15);
  held.ChangeHeldByOpponent(1);
  EXPECT_TRUE(thrower.IsHoldingOpponent());
  held.FollowThrowPartner();
  held.UpdatePoints(1);
  // The partner point is sided by the thrower (facing 0: unchanged); the own point by the held one.
  const Vec4& hand = *thrower.GetPointPosition(15);
  EXPECT_NEAR(held.GetPointPosition(0)->x, hand.x, 1e-5f);
  EXPECT_NEAR(held.GetPointPosition(0)->y, hand.y, 1e-5f);
}

TEST_F(CharacterFixture, GroundCommandsNeedContactGroundAndAnOpenState) {
  BattleCharacter& c = *characters[0];
  EXPECT_EQ(c.CanUseGroundCommands(), 0);
  c.SetAttackContact(1);
  EXPECT_EQ(c.CanUseGroundCommands(), 1);
  c.SetLandingLock(FixedFromInt(2));
  EXPECT_EQ(c.CanUseGroundCommands(), 0);
  c.SetLandingLock(0);
  c.SetStateKind(2);
  EXPECT_EQ(c.CanUseGroundCommands(), 0);
  c.SetStateKind(17);
  EXPECT_EQ(c.CanUseGroundCommands(), 1);
  c.SetReaction(16, -1, 1);
  EXPECT_EQ(c.TestReactionFlag(), 0);  // state time 0
  c.SetStateTime(kFixedOne);
  EXPECT_EQ(c.TestReactionFlag(), 1);
  c.SetReaction(3, -1, 1);
  EXPECT_EQ(c.TestReactionFlag(), 0);
  c.SetReaction(3, 0, 0);
  EXPECT_EQ(c.TestReactionFlag(), 1);
}

}  // namespace

namespace {

TEST(BattleCharacterSetup, SameCharacterOnBothSidesSharesBlocksNotPlayersOrMotions) {
  TempDataRoot root;
  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Shutdown();
  ASSERT_EQ(manager->Initialize(), kOk);
  char path[256];
  MakeCommonPath(path, sizeof path, 7);
  root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(7)));
  MakeCostumePath(path, sizeof path, 7, 0);
  root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(7, 0)));
  MakeColourPath(path, sizeof path, 7, 0, 0);
  root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(7, 0, 0)));
  MakeVoicePath(path, sizeof path, 7);
  root.Write(path, datagen::BuildCharacterVoice(7));
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  for (int32_t p = 0; p < 2; ++p) {
    setup.players[p].characterId = 7;
    setup.players[p].costume = 0;
    setup.players[p].colour = 0;
    manager->Request(CharacterRequest(7, 0, 0), 1);
  }
  EXPECT_EQ(manager->GetEntry(7)->common.GetReferences(), 2);
  {
    BattleCharacter first(0);
    BattleCharacter second(1);
    ASSERT_EQ(first.Setup(&setup), kOk);
    ASSERT_EQ(second.Setup(&setup), kOk);
    EXPECT_EQ(first.GetDataBlocks().Get(kBlockActionScript), second.GetDataBlocks().Get(kBlockActionScript));
    EXPECT_NE(first.GetOwnScriptPlayer(0), second.GetOwnScriptPlayer(0));
    EXPECT_EQ(first.GetOwnScriptPlayer(0)->GetScript(), second.GetOwnScriptPlayer(0)->GetScript());
    EXPECT_NE(first.GetOwnMotion(0), second.GetOwnMotion(0));
    EXPECT_NE(first.GetMainModel(), second.GetMainModel());
    // A costume outside 0..1 is refused by the data files: no blocks, so no model.
    setup.players[0].costume = 2;
    BattleCharacter third(0);
    third.Setup(&setup);
    EXPECT_EQ(third.GetMainModel(), nullptr);
  }
  manager->Shutdown();
}

}  // namespace
