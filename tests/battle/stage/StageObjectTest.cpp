// Stage objects over frames in a world of the test's own: the spectators' heads turn toward a
// target within their limits, a switch blends over 16 frames, eyes blink, swing bones stay
// within 20 degrees, and nothing but the look angles moves while the battle is frozen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/stage/StageObject.h"
#include "battle/stage/StageTexturePool.h"
#include "graphics/model/ModelInstance.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/StageModels.h"

namespace {

class TestWorld : public StageObjectWorld {
 public:
  TestWorld() { Mat44Identity(identity_); }
  const Mat44& BaseMatrix() override { return identity_; }
  const Mat44& InverseBaseMatrix() override { return identity_; }
  uint32_t DrawMask() override { return 15; }
  float FrameStep() override { return step; }
  bool LookTarget(Vec4* out) override {
    *out = target;
    return true;
  }
  bool CameraEyeInterest(Vec4* eye, Vec4* interest) override {
    *eye = Vec4{0, 1, -5, 1};
    *interest = Vec4{0, 1, 0, 1};
    return true;
  }
  Vec4 BattleBasePosition() override { return Vec4{0, 0, 0, 1}; }
  StageTexturePool* TexturePool() override { return &pool_; }
  Vec4 StageForceAt(const Vec4&) override { return wind; }

  float step = 1.0f;
  Vec4 wind = {0, 0, 0, 0};
  Vec4 target = {0, 0, 0, 1};

 private:
  Mat44 identity_;
  StageTexturePool pool_;
};

class StageObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emo_ = datagen::WriteEmo(datagen::StageSpectatorModel());
    object_.SetModelData(emo_.data(), static_cast<uint32_t>(emo_.size()));
    object_.Create();
    ASSERT_NE(object_.GetModel(), nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) object_.Update();
  }

  TestWorld world_;
  datagen::Bytes emo_;
  StageObject object_{&world_, 1234};
};

constexpr float kHeadHeight = 1.6f;  // hips 0.95 + spine 0.15 + chest 0.2 + head 0.3

TEST_F(StageObjectTest, LookAtTurnsTheHeadWithinItsLimits) {
  const StageLookAt& look = object_.GetLookAt();
  ASSERT_GE(look.chest, 0);
  ASSERT_GE(look.neck, 0);
  ASSERT_GE(look.head, 0);
  ASSERT_GE(look.eye, 0);
  object_.SetAttributes(object_.GetAttributes() | kObjLookAt);
  EXPECT_EQ(look.weight, 1.0f);
  const struct {
    Vec4 target;
    float pitch, yaw;
  } cases[] = {
      {{0, kHeadHeight, -50, 1}, 0, 0},             // straight ahead on the chest's -z axis
      {{100, kHeadHeight, 0, 1}, 0, -1.2217305f},  // 90 degrees aside: 72, limited to 70
      {{0, 100, 0, 1}, 0.6981317f, 0},             // far above: 72, limited to 40
  };
  for (const auto& c : cases) {
    world_.target = c.target;
    Frames(400);
    EXPECT_NEAR(look.angles.x, c.pitch, 2e-3) << c.target.x << " " << c.target.y;
    EXPECT_NEAR(look.angles.y, c.yaw, 2e-3) << c.target.x << " " << c.target.y;
  }
  EXPECT_EQ(look.weight, 0.0f);
}

TEST_F(StageObjectTest, ASwitchBlendsOverSixteenFrames) {
  object_.SetAttributes(object_.GetAttributes() | kObjLookAt);
  const StageLookAt& look = object_.GetLookAt();
  Frames(8);
  EXPECT_FLOAT_EQ(look.weight, 0.5f);
  Frames(8);
  EXPECT_FLOAT_EQ(look.weight, 0.0f);
  object_.SetAttributes(object_.GetAttributes() & ~kObjLookAt);
  EXPECT_EQ(look.weight, 1.0f);
  Frames(16);
  EXPECT_EQ(look.weight, 0.0f);
  Frames(1);
  EXPECT_EQ(look.angles.y, 0.0f);  // reset once the blend is over and look-at is off
}

// A motion change with the merge attribute blends from the old pose over 15 frames at frame
// step 1: the factor grows by 1/15 a frame and the blend ends once it has passed 1.
TEST(StageObjectCrossfade, AMergedMotionChangeBlendsOverFifteenFrames) {
  TestWorld world;
  const datagen::Bytes emo = datagen::WriteEmo(datagen::StageSpectatorModel());
  const datagen::Bytes ema = datagen::WriteEma(datagen::StageSpectatorMotion());
  StageObject object(&world, 1);
  object.SetModelData(emo.data(), static_cast<uint32_t>(emo.size()));
  object.SetMotionData(ema.data(), static_cast<uint32_t>(ema.size()));
  object.Create();
  ASSERT_NE(object.GetMotion(), nullptr);
  object.SetMotionIndex(0, 0);
  object.SetAttributes(object.GetAttributes() | kObjMerge);
  object.SetMotionIndex(1, 0);
  EXPECT_EQ(object.GetState() & (kObjCrossfade | kObjCrossfadeSource), kObjCrossfade | kObjCrossfadeSource);
  EXPECT_EQ(object.GetCrossfadeFactor(), 0.0f);
  for (int frame = 1; frame <= 14; ++frame) {
    object.Update();
    EXPECT_NEAR(object.GetCrossfadeFactor(), frame / 15.0f, 1e-5f) << "frame " << frame;
    EXPECT_NE(object.GetState() & kObjCrossfade, 0u) << "frame " << frame;
  }
  object.Update();
  object.Update();
  EXPECT_EQ(object.GetCrossfadeFactor(), 1.0f);
  EXPECT_EQ(object.GetState() & (kObjCrossfade | kObjCrossfadeSource), 0u);
}

TEST_F(StageObjectTest, EyesBlinkForTenFramesAtRandomIntervals) {
  object_.SetAttributes(object_.GetAttributes() | kObjBlink);
  const StageLookAt& look = object_.GetLookAt();
  int blinks = 0;
  int blinkingFrames = 0;
  int previous = -1;
  for (int i = 0; i < 1200; ++i) {
    object_.Update();
    if (look.blinkState == 1) ++blinkingFrames;
    if (look.blinkState == 1 && previous != 1) ++blinks;
    previous = look.blinkState;
  }
  // A wait lasts 30 to 150 frames and a blink 10 or 11 updates.
  EXPECT_GE(blinks, 1200 / 161);
  EXPECT_LE(blinks, 1200 / 40 + 1);
  EXPECT_GE(blinkingFrames, blinks * 10);
  EXPECT_LE(blinkingFrames, blinks * 11);
}

TEST_F(StageObjectTest, AFrozenBattleStopsBlinkingAndTheLookBlend) {
  object_.SetAttributes(object_.GetAttributes() | kObjLookAt | kObjBlink);
  const StageLookAt& look = object_.GetLookAt();
  Frames(3);
  const float weight = look.weight;
  const float timer = look.blinkTimer;
  world_.step = 0;
  world_.target = Vec4{100, kHeadHeight, 0, 1};
  Frames(20);
  EXPECT_EQ(look.weight, weight);
  EXPECT_EQ(look.blinkTimer, timer);
  EXPECT_LT(look.angles.y, -0.5f);  // the look angles still smooth toward the target
}

TEST_F(StageObjectTest, SwingBonesStayWithinTwentyDegrees) {
  datagen::Bytes flag = datagen::WriteEmo(datagen::StageFlagModel());
  StageObject object(&world_, 99);
  object.SetModelData(flag.data(), static_cast<uint32_t>(flag.size()));
  object.Create();
  ASSERT_EQ(object.GetSwingBoneCount(), 1);
  const StageSwingBone& bone = object.GetSwingBones()[0];
  // Each starts within 1.5 degrees of rest.
  EXPECT_LE(std::abs(bone.angleX), 1.5f * 0.017453292f);
  EXPECT_LE(std::abs(bone.angleZ), 1.5f * 0.017453292f);
  const float startX = bone.angleX;
  float largest = 0;
  for (int i = 0; i < 2000; ++i) {
    object.Update();
    largest = std::max({largest, std::abs(bone.angleX), std::abs(bone.angleZ)});
  }
  EXPECT_LE(largest, 0.34906584f);
  EXPECT_NE(bone.angleX, startX);  // the noise keeps it moving
}

TEST_F(StageObjectTest, WindPushesTheSwingingClothAlongTheForce) {
  // The cloth bone's tip (1 below its node) averaged over 2000 frames of steady wind of 25:
  // the spring balances it at 25 x 20 degrees / 50 = 10 degrees, a tip offset of about 0.17 in
  // the wind's direction, whichever way the flag itself is turned.
  const datagen::Bytes flag = datagen::WriteEmo(datagen::StageFlagModel());
  const struct {
    Vec4 wind;
    float turn;  // the flag's rotation about y
    float x, z;  // expected sign of the mean tip offset
  } cases[] = {{{25, 0, 0, 0}, 0, 1, 0},  {{-25, 0, 0, 0}, 0, -1, 0}, {{0, 0, 25, 0}, 0, 0, 1},
               {{25, 0, 0, 0}, 1.5707964f, 1, 0}, {{0, 0, -25, 0}, 0.7f, 0, -1}, {{0, 0, 0, 0}, 0, 0, 0}};
  for (const auto& c : cases) {
    world_.wind = c.wind;
    StageObject object(&world_, 99);
    object.SetModelData(flag.data(), static_cast<uint32_t>(flag.size()));
    object.Create();
    object.SetRotation(Vec4{0, c.turn, 0, 0});
    Vec4 sum{0, 0, 0, 0};
    constexpr int kFrames = 2000;
    for (int i = 0; i < kFrames; ++i) {
      object.Update();
      Mat44 cloth, pole;
      object.GetModel()->GetNodeWorldMatrix(2, cloth);
      object.GetModel()->GetNodeWorldMatrix(1, pole);
      Vec4 tip, rest;
      TransformPoint4(cloth, Vec4{0, -1, 0, 1}, tip);
      TransformPoint4(pole, Vec4{0, -1, 0, 1}, rest);
      sum.x += tip.x - rest.x;
      sum.z += tip.z - rest.z;
    }
    const float x = sum.x / kFrames, z = sum.z / kFrames;
    const std::string what = "wind " + std::to_string(c.wind.x) + "," + std::to_string(c.wind.z) + " turn " + std::to_string(c.turn);
    if (c.x == 0) EXPECT_LT(std::abs(x), 0.05f) << what;
    else EXPECT_GT(x * c.x, 0.12f) << what;
    if (c.z == 0) EXPECT_LT(std::abs(z), 0.05f) << what;
    else EXPECT_GT(z * c.z, 0.12f) << what;
  }
  world_.wind = Vec4{0, 0, 0, 0};
}

TEST_F(StageObjectTest, TurnsTowardTheCentreAtThreeDegreesAFrame) {
  object_.SetPosition(Vec4{10, 0, 0, 1});
  object_.SetAttributes(object_.GetAttributes() | kObjRotateTrace);
  Frames(1);
  EXPECT_NEAR(object_.GetRotation().y, 0.05235988f, 1e-6);
  Frames(40);
  EXPECT_NEAR(object_.GetRotation().y, 1.5707964f, 1e-5);  // (10, 0, 0) away from the centre: +90
}

TEST(StageObjectMath, EulerAnglesRoundTrip) {
  const float angles[][3] = {{0.3f, -0.5f, 1.1f}, {0, 0, 0}, {-1.2f, 0.7f, -2.5f}};
  for (const auto& a : angles) {
    Mat44 m;
    Mat44RotationXYZ(m, a[0], a[1], a[2]);
    const Vec4 e = MatrixToEulerXYZ(m);
    EXPECT_NEAR(e.x, a[0], 1e-4);
    EXPECT_NEAR(e.y, a[1], 1e-4);
    EXPECT_NEAR(e.z, a[2], 1e-4);
  }
}

}  // namespace
