// The props of the character that carries them, on the sample prop models: the flight's timing
// and arc worked out by hand, the spin that ends on the resting pose, the landing frame and the
// events of each frame, the claw's two shapes, the mask's bands, and the set's look-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/BattleModule.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ClawProp.h"
#include "battle/chara/MaskBandProp.h"
#include "battle/chara/MaskProp.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/stage/StageManager.h"
#include "graphics/model/ModelInstance.h"
#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/CharacterProps.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A prop model of the sample data kept alive with its instance.
struct PropModel {
  explicit PropModel(datagen::Bytes data) : bytes(std::move(data)) {
    model = ModelInstance::Create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  ~PropModel() {
    if (model != nullptr) model->Delete();
  }
  datagen::Bytes bytes;
  ModelInstance* model = nullptr;
};

Mat44 Translated(float x, float y, float z) {
  Mat44 m;
  Mat44Identity(m);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

void ExpectRotationNear(const Mat44& a, const Mat44& b, float tolerance) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
  }
}

// Knocks the prop away from a hand at (0, 1, 0) toward (1.5, 0, -0.55): rise 1, gravity 9.8.
void KnockAway(OptionProp& prop, float spin) {
  prop.Release(Translated(0.0f, 1.0f, 0.0f));
  prop.SetFlight(Vec4{1.5f, 0.0f, -0.55f, 1.0f}, 1.0f, spin, 9.8f);
  prop.SetRequest(kPropRequestKnockAway);
}

class OptionPropTest : public ::testing::Test {
 protected:
  PropModel claw{datagen::BuildClawModel(0)};
  PropModel mask{datagen::BuildMaskModel(1)};
  PropModel bandedMask{datagen::BuildMaskModel(0)};
};

TEST_F(OptionPropTest, TheSampleModelsCarryTheNodesThePropsPlace) {
  ASSERT_NE(claw.model, nullptr);
  ASSERT_NE(mask.model, nullptr);
  ASSERT_NE(bandedMask.model, nullptr);
  EXPECT_GE(claw.model->FindNode("RHoption"), 0);
  EXPECT_GE(claw.model->FindNode("GIM4"), 0);
  EXPECT_GE(claw.model->FindNode("GIM6"), 0);
  EXPECT_GE(mask.model->FindNode("HEoption"), 0);
  EXPECT_LT(mask.model->FindNode("SCDH_00_00_maskbandL"), 0);
  MaskBandProp* banded = static_cast<MaskBandProp*>(CreateMaskBandProp({kPropMaskWithBands, bandedMask.model}, nullptr));
  ASSERT_NE(banded, nullptr);
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) EXPECT_GE(banded->GetBand()->Node(i).node, 0) << i;
  delete banded;
}

// vy0 = sqrt(2 g h) = sqrt(19.6); T = (sqrt(2 g (1 + 1 - 0)) + vy0) / g = (sqrt(39.2) + sqrt(19.6)) / 9.8.
TEST_F(OptionPropTest, TheFlightRisesToItsApexAndLandsAfterTheWorkedOutTime) {
  MaskProp prop({kPropMask, mask.model}, nullptr);
  KnockAway(prop, 1.0f);
  prop.Update(kFrame);
  const float vy0 = std::sqrt(19.6f);
  const float T = (std::sqrt(39.2f) + vy0) / 9.8f;
  EXPECT_NEAR(T, 1.0911f, 1e-3f);
  EXPECT_NEAR(prop.GetFlightTime(), T, 1e-5f);
  EXPECT_EQ(prop.GetState(), kPropEventKnockedAway);
  EXPECT_EQ(prop.GetRawState(), kPropFlying);
  // The first frame is drawn at the start.
  EXPECT_NEAR(prop.GetPosition().y, 1.0f, 1e-6f);
  // Half a second in: x = 1.5 t / T, y = 1 + vy0 t - 4.9 t^2.
  for (int i = 0; i < 30; ++i) prop.Update(kFrame);
  const float t = 30.0f * kFrame;
  EXPECT_NEAR(prop.GetPosition().x, 1.5f * t / T, 1e-4f);
  EXPECT_NEAR(prop.GetPosition().y, 1.0f + vy0 * t - 4.9f * t * t, 1e-4f);
  EXPECT_NEAR(prop.GetPosition().z, -0.55f * t / T, 1e-4f);
  EXPECT_EQ(prop.GetState(), kPropEventFlying);
  // Its node follows the flight.
  Mat44 node;
  mask.model->GetNodeWorldMatrix(mask.model->FindNode("HEoption"), node);
  EXPECT_NEAR(node.m[3][0], prop.GetPosition().x, 1e-6f);
}

TEST_F(OptionPropTest, TheFrameThatPassesTheFlightTimePlacesItExactlyAtTheLandingPoint) {
  MaskProp prop({kPropMask, mask.model}, nullptr);
  KnockAway(prop, 1.0f);
  int frames = 0;
  while (prop.GetRawState() == kPropFlying || frames == 0) {
    prop.Update(kFrame);
    ++frames;
    ASSERT_LT(frames, 200);
  }
  // 1.091 s: the clock passes T after frame 66, so frame 67 lands.
  EXPECT_EQ(frames, 67);
  EXPECT_EQ(prop.GetState(), kPropEventLanded);
  EXPECT_FLOAT_EQ(prop.GetPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(prop.GetPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(prop.GetPosition().z, -0.55f);
  prop.Update(kFrame);
  EXPECT_EQ(prop.GetState(), kPropEventLying);
  // Lying: the node rests at the landing point in the mask's resting pose (60 degrees about x,
  // then 30 about y).
  Mat44 node;
  mask.model->GetNodeWorldMatrix(mask.model->FindNode("HEoption"), node);
  Mat44 rest;
  Mat44RotationXYZ(rest, 1.0471976f, 0.5235988f, 0.0f);
  ExpectRotationNear(node, rest, 1e-5f);
  EXPECT_FLOAT_EQ(node.m[3][1], 0.0f);
  // Taken back: one frame reports it, then it is held.
  prop.SetRequest(kPropRequestTakeBack);
  prop.Update(kFrame);
  EXPECT_EQ(prop.GetState(), kPropEventTakenBack);
  prop.Update(kFrame);
  EXPECT_EQ(prop.GetState(), kPropEventHeld);
}

TEST_F(OptionPropTest, SevenTurnsOfSpinEndExactlyOnTheClawsRestingPose) {
  ClawProp prop({kPropClaw, claw.model}, nullptr);
  KnockAway(prop, 7.0f);
  Mat44 rest;
  OptionProp::RestingPose(kPropClaw, rest);
  // Claw rest: 60 degrees back about x, then 60 about z.
  Mat44 expected;
  Mat44RotationXYZ(expected, -1.0471976f, 0.0f, 1.0471976f);
  ExpectRotationNear(rest, expected, 1e-6f);
  float turned = 0.0f;
  Mat44 previous = prop.GetWorldMatrix();
  while (prop.GetState() != kPropEventLanded) {
    prop.Update(kFrame);
    const Mat44& m = prop.GetWorldMatrix();
    turned += std::fabs(m.m[0][0] - previous.m[0][0]);
    previous = m;
    ASSERT_LT(turned, 1000.0f);
  }
  ExpectRotationNear(prop.GetWorldMatrix(), rest, 1e-4f);
  // It did spin on the way (the x axis swept back and forth many times).
  EXPECT_GT(turned, 10.0f);
}

TEST_F(OptionPropTest, AClawLeavesTheHandTurnedAndShowsItsFlyingThenItsLyingShape) {
  ClawProp prop({kPropClaw, claw.model}, nullptr);
  const Mat44 hand = Translated(0.3f, 1.2f, 0.1f);
  prop.Release(hand);
  // RotY(pi) x RotX(-pi/2): x -> -x, y -> -z ... as rows (-1,0,0), (0,0,-1), (0,-1,0).
  const float expected[3][3] = {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(prop.GetWorldMatrix().m[r][c], expected[r][c], 1e-6f);
  }
  EXPECT_FLOAT_EQ(prop.GetWorldMatrix().m[3][1], 1.2f);
  prop.SetFlight(Vec4{1.5f, 0.0f, -0.55f, 1.0f}, 1.0f, 7.0f, 9.8f);
  prop.SetRequest(kPropRequestKnockAway);
  prop.Update(kFrame);
  EXPECT_EQ(claw.model->IsNodeVisible(prop.GetFlyingNode()), 1);
  EXPECT_EQ(claw.model->IsNodeVisible(prop.GetLyingNode()), 0);
  while (prop.GetState() != kPropEventLanded) prop.Update(kFrame);
  EXPECT_EQ(claw.model->IsNodeVisible(prop.GetFlyingNode()), 0);
  EXPECT_EQ(claw.model->IsNodeVisible(prop.GetLyingNode()), 1);
}

TEST_F(OptionPropTest, OnTheTiltedStageALyingPropFollowsTheFloor) {
  StageManager stage;
  stage.SetGroundRotation(0.1f);
  BattleSystem::Instance().InstallModuleDirectly(kModuleStage, &stage);
  struct Case {
    int32_t stageId;
    float expectedOffset;
  };
  // -tan(0.1) x (-0.55) on the tilted stage; nothing elsewhere.
  const Case cases[] = {{5, 0.55f * std::tan(0.1f)}, {2, 0.0f}};
  for (const Case& c : cases) {
    stage.SetStageId(c.stageId);
    MaskProp prop({kPropMask, mask.model}, nullptr);
    KnockAway(prop, 1.0f);
    EXPECT_FLOAT_EQ(prop.GroundOffset(), 0.0f);  // only while lying
    while (prop.GetRawState() != kPropLying) prop.Update(kFrame);
    prop.Update(kFrame);
    EXPECT_NEAR(prop.GroundOffset(), c.expectedOffset, 1e-6f) << c.stageId;
    Mat44 node;
    mask.model->GetNodeWorldMatrix(mask.model->FindNode("HEoption"), node);
    EXPECT_NEAR(node.m[3][1], c.expectedOffset, 1e-6f) << c.stageId;
  }
  BattleSystem::Instance().InstallModuleDirectly(kModuleStage, nullptr);
}

TEST_F(OptionPropTest, TheBandsFollowTheHeadThenHangAboveTheFloorWithinTheirLinks) {
  MaskBandProp* prop =
      static_cast<MaskBandProp*>(CreateMaskBandProp({kPropMaskWithBands, bandedMask.model}, nullptr));
  ASSERT_NE(prop, nullptr);
  // Released at a head 1.6 high: every band node sits at its reference place moved with it.
  prop->Release(Translated(0.0f, 1.6f, 0.0f));
  const MaskBand& band = *prop->GetBand();
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) {
    const MaskBandNode& n = band.Node(i);
    EXPECT_NEAR(n.position.y, n.reference.m[3][1] + 1.6f, 1e-5f) << i;
    EXPECT_NEAR(n.position.x, n.reference.m[3][0], 1e-5f) << i;
  }
  prop->SetFlight(Vec4{1.0f, 0.0f, -0.55f, 1.0f}, 1.0f, 1.0f, 9.8f);
  prop->SetRequest(kPropRequestKnockAway);
  for (int i = 0; i < 200; ++i) prop->Update(kFrame);
  EXPECT_EQ(prop->GetRawState(), kPropLying);
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) EXPECT_GE(band.Node(i).position.y, 0.0f) << i;
  for (int32_t l = 0; l < kMaskBandLinkCount; ++l) {
    const MaskBandLink& link = band.Link(l);
    EXPECT_LE(Vec3Distance(band.Node(link.a).position, band.Node(link.b).position), link.rest + 1e-4f) << l;
  }
  delete prop;
}

TEST_F(OptionPropTest, TheLengthPassShortensAStretchedLinkFromItsSecondNodeAndTheFloorLiftsANode) {
  MaskBand band;
  band.Build(bandedMask.model);
  const MaskBandLink& link = band.Link(0);
  ASSERT_GT(link.rest, 0.0f);
  band.Node(link.a).position = Vec4{0, 1, 0, 1};
  band.Node(link.b).position = Vec4{0, 1 - 3 * link.rest, 0, 1};
  band.LimitLengths();
  EXPECT_FLOAT_EQ(band.Node(link.a).position.y, 1.0f);
  EXPECT_NEAR(band.Node(link.b).position.y, 1.0f - link.rest, 1e-6f);
  // A compressed link stays as it is.
  band.Node(link.b).position = Vec4{0, 1 - 0.5f * link.rest, 0, 1};
  band.LimitLengths();
  EXPECT_NEAR(band.Node(link.b).position.y, 1.0f - 0.5f * link.rest, 1e-6f);
  // A node below the floor is lifted to it by the step.
  band.FollowHead(Translated(0.0f, 0.05f, 0.0f));
  band.Step(Translated(0.0f, 0.05f, 0.0f), kFrame);
  for (int32_t i = 0; i < kMaskBandNodeCount; ++i) EXPECT_GE(band.Node(i).position.y, 0.0f) << i;
}

TEST_F(OptionPropTest, TheSetFindsItsPropsByIndexNameAndKind) {
  OptionPropDescriptor descriptor = {{{kPropClaw, claw.model}, {kPropMask, mask.model}}};
  OptionPropSet* set = BuildOptionPropSet(&descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetCount(), 2);
  ASSERT_NE(set->GetProp(0), nullptr);
  ASSERT_NE(set->GetProp(1), nullptr);
  EXPECT_EQ(set->GetProp(2), nullptr);
  EXPECT_EQ(set->GetProp(-1), nullptr);
  EXPECT_STREQ(set->GetProp(0)->GetName(), "F09_01_CLAW");
  EXPECT_STREQ(set->GetProp(1)->GetName(), "F09_02_MASK");
  EXPECT_EQ(set->FindByName("F09_02_MASK"), set->GetProp(1));
  EXPECT_EQ(set->FindByName(nullptr), nullptr);
  EXPECT_EQ(set->FindByName("F09_01_MASK"), nullptr);
  // Only the first 31 characters count.
  char longName[40];
  std::snprintf(longName, sizeof longName, "%s", "F09_01_CLAW");
  EXPECT_EQ(set->FindByName(longName), set->GetProp(0));
  EXPECT_EQ(set->FindByKind(kPropMask), set->GetProp(1));
  EXPECT_EQ(set->FindByKind(kPropMaskWithBands), nullptr);
  FreeOptionPropSet(&set);
  EXPECT_EQ(set, nullptr);

  EXPECT_EQ(BuildOptionPropSet(nullptr, nullptr, nullptr, nullptr), nullptr);
  // A kind outside the table, or an entry without a model, leaves the slot empty.
  OptionPropDescriptor odd = {{{7, claw.model}, {kPropMask, nullptr}}};
  set = BuildOptionPropSet(&odd, nullptr, nullptr, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetProp(0), nullptr);
  EXPECT_EQ(set->GetProp(1), nullptr);
  FreeOptionPropSet(&set);
}

TEST_F(OptionPropTest, TheSetStepsEveryPropBySixtiethsOfItsFrameStep) {
  OptionPropDescriptor descriptor = {{{kPropClaw, claw.model}, {kPropMask, mask.model}}};
  OptionPropSet* set = BuildOptionPropSet(&descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(set, nullptr);
  KnockAway(*set->GetProp(1), 1.0f);
  set->Step(kFixedOne);
  set->Step(kFixedOne * 2);
  EXPECT_NEAR(set->GetProp(1)->GetElapsed(), 3.0f / 60.0f, 1e-6f);
  EXPECT_EQ(set->GetProp(0)->GetRawState(), kPropHeld);
  set->Reset();
  EXPECT_EQ(set->GetProp(1)->GetRawState(), kPropHeld);
  EXPECT_EQ(set->GetProp(1)->GetElapsed(), 0.0f);
  FreeOptionPropSet(&set);
}

}  // namespace
