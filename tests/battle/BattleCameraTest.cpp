// The battle camera in a running test battle: following the characters, scripted cameras and
// shakes, frame by frame against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleTestWorld.h"
#include "battle/modules/BattleCamera.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/view/Camera.h"

namespace {

constexpr float kPi = 3.14159265f;

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    world.battle.SetModuleFactory(kModuleCamera, &BattleCamera::Create);
    world.FillBuilder(&builder);
    ASSERT_TRUE(world.StartBattle(&builder));
    camera = static_cast<BattleCamera*>(world.battle.GetModule(kModuleCamera));
    ASSERT_NE(camera, nullptr);
  }
  // Both characters at x0 and x1 (positions and focus points), on the floor.
  void Place(float x0, float x1, float y1 = 0.0f) {
    world.Chara(0)->points[0] = Vec4{x0, 0.0f, 0.0f, 1.0f};
    world.Chara(1)->points[0] = Vec4{x1, y1, 0.0f, 1.0f};
    world.Chara(0)->focus = Vec4{x0, 0.0f, 0.0f, 1.0f};
    world.Chara(1)->focus = Vec4{x1, y1, 0.0f, 1.0f};
  }

  BattleTestWorld world;
  BattleSetupBuilder builder;
  BattleCamera* camera = nullptr;
};

TEST_F(CameraFixture, SnapsToTheCharactersDuringEntrances) {
  struct Case {
    float x0, x1, y1;
    float distance;  // (4.0 + 0.5 zoom)
    float zoom;
  };
  const Case cases[] = {
      {-1.0f, 1.0f, 0.0f, 4.0f, 0.0f},    // closer than 2.5: no zoom
      {-2.0f, 2.0f, 0.0f, 4.3f, 0.6f},    // span 4
      {-4.0f, 4.0f, 0.0f, 4.5f, 1.0f},    // beyond 5: capped
      {-1.0f, 1.0f, 1.0f, 4.0f, 0.0f},    // a height difference pulls the eye back
  };
  for (const Case& c : cases) {
    Place(c.x0, c.x1, c.y1);
    world.RunFrame();
    ASSERT_LT(world.battle.GetPhase(), kPhaseFight);
    const Vec4 centre = *world.battle.GetCameraCentre();
    const Camera* follow = camera->GetFollowCamera();
    EXPECT_EQ(camera->GetCamera(), follow);
    EXPECT_NEAR(follow->interest.x, centre.x, 1e-5f);
    EXPECT_NEAR(follow->interest.y, centre.y + c.distance * 0.3125f, 1e-5f);
    EXPECT_NEAR(follow->eye.y, centre.y + c.distance * 0.3125f - 0.25f, 1e-5f);
    EXPECT_NEAR(follow->eye.z, centre.z - (c.distance + 0.5f * (1.0f - c.zoom) * c.y1), 1e-5f);
    EXPECT_FLOAT_EQ(follow->roll, 0.0f);
    // 2 atan(tan(20 deg) x 16/9 / aspect) at the default 16:9 aspect: 40 degrees.
    EXPECT_NEAR(follow->frustum.fov, 40.0f * kPi / 180.0f, 1e-5f);
  }
}

TEST_F(CameraFixture, SmoothsTowardTheTargetWhileFighting) {
  Place(-1.0f, 1.0f);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  world.RunFrame();
  const Camera* follow = camera->GetFollowCamera();
  const Vec4 eye = follow->eye;
  const Vec4 interest = follow->interest;
  // Characters move apart to a span of 5: zoom 1, a = b = 1, ka = 0.4.
  Place(-2.5f, 2.5f);
  world.RunFrame();
  const Vec4 centre = *world.battle.GetCameraCentre();
  const float targetInterestY = centre.y + 4.5f * 0.3125f;
  const float targetEyeY = targetInterestY - 0.25f;
  const float targetEyeZ = centre.z - 4.5f;
  EXPECT_NEAR(follow->eye.z, eye.z + (targetEyeZ - eye.z) * 0.4f, 1e-4f);
  EXPECT_NEAR(follow->eye.y, eye.y + (targetEyeY - eye.y) * 0.25f, 1e-4f);
  EXPECT_NEAR(follow->interest.y, targetInterestY, 1e-4f);  // fraction a = 1
  EXPECT_NEAR(follow->interest.x, centre.x, 1e-4f);
  (void)interest;
}

TEST_F(CameraFixture, ZeroShakeRequestShakesVerticallyForEightFrames) {
  Place(-1.0f, 1.0f);
  world.RunFrame();
  const float baseY = camera->GetCamera()->eye.y;
  const CameraShakeRequest request = {0, {0, 0, 0}};
  world.battle.GetModule(kModuleCamera)->Notify(kCameraEventShake, reinterpret_cast<intptr_t>(&request), nullptr);
  world.RunFrame();  // the shake task runs after "CAM MAIN": its offset shows next frame
  EXPECT_NEAR(camera->GetCamera()->eye.y, baseY, 1e-5f);
  for (int32_t k = 0; k < 8; ++k) {
    world.RunFrame();
    const float c = std::cos(static_cast<float>(k) / 8.0f * kPi / 2.0f) * 0.1f;
    const float expected = (k % 2 == 0) ? c : -c;
    EXPECT_NEAR(camera->GetCamera()->eye.y - baseY, expected, 1e-5f) << k;
    EXPECT_NEAR(camera->GetCamera()->eye.x, camera->GetCamera()->interest.x, 1e-5f);
  }
  world.RunFrame();
  EXPECT_NEAR(camera->GetCamera()->eye.y, baseY, 1e-5f);
}

TEST_F(CameraFixture, ShakesDuringAFreezeNeitherMoveNorAge) {
  Place(-1.0f, 1.0f);
  world.RunFrame();
  const float baseY = camera->GetCamera()->eye.y;
  const CameraShakeRequest request = {2, {0, 50, 0}};
  ASSERT_NE(camera->StartShake(&request), nullptr);
  world.battle.BeginFreeze(0);
  for (int32_t i = 0; i < 5; ++i) world.RunFrame();
  EXPECT_NEAR(camera->GetCamera()->eye.y, baseY, 1e-5f);
  world.battle.EndFreeze();
  world.RunFrame();
  world.RunFrame();
  EXPECT_NEAR(camera->GetCamera()->eye.y - baseY, 0.5f, 1e-5f);
}

TEST_F(CameraFixture, ScriptedCameraAtFullWeightIsShownAloneAndClamped) {
  Place(-1.0f, 1.0f);
  world.RunFrame();
  Camera* scripted = camera->GetScriptedCamera();
  scripted->eye = Vec4{12.0f, 1.0f, -3.0f, 1.0f};
  scripted->interest = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
  Mat44 identity;
  Mat44Identity(identity);
  camera->SetScriptedCamera(nullptr, &identity, 0, 1.0f);
  camera->Update();
  EXPECT_EQ(camera->GetCamera(), camera->GetBlendedCamera());
  EXPECT_NEAR(camera->GetCamera()->eye.x, 8.0f, 1e-4f);
  EXPECT_FLOAT_EQ(world.battle.GetEffectFactorA(), 0.0f);
  EXPECT_EQ(PostEffectRenderer::Instance().scriptedCamera, 1);
  EXPECT_EQ(PostEffectRenderer::Instance().params.blurMode, 0);
  // The next frame without a scripted camera goes back to the follow camera.
  camera->Update();
  EXPECT_EQ(camera->GetCamera(), camera->GetFollowCamera());
  EXPECT_EQ(PostEffectRenderer::Instance().scriptedCamera, 0);
  EXPECT_FLOAT_EQ(world.battle.GetEffectFactorA(), 1.0f);
}

TEST_F(CameraFixture, ScriptedCameraIsPlacedAndMirrored) {
  Camera* scripted = camera->GetScriptedCamera();
  scripted->eye = Vec4{1.0f, 2.0f, -3.0f, 1.0f};
  scripted->interest = Vec4{0.5f, 1.0f, 0.0f, 1.0f};
  scripted->roll = 0.25f;
  Mat44 shift;
  Mat44Identity(shift);
  shift.m[3][0] = 2.0f;
  shift.m[3][2] = 1.0f;
  camera->SetScriptedCamera(nullptr, &shift, 1, 0.5f);
  EXPECT_FLOAT_EQ(scripted->eye.x, -3.0f);
  EXPECT_FLOAT_EQ(scripted->eye.z, -2.0f);
  EXPECT_FLOAT_EQ(scripted->interest.x, -2.5f);
  EXPECT_FLOAT_EQ(scripted->roll, -0.25f);
  camera->Update();
  EXPECT_FLOAT_EQ(world.battle.GetEffectFactorA(), 0.5f);
}

TEST(BattleCameraModule, StartWithoutSetupLeavesNoActiveCamera) {
  BattleCamera camera;
  RoundStartInfo info{};
  camera.Start(&info);
  EXPECT_EQ(camera.GetCamera(), nullptr);
  camera.Update();
  EXPECT_EQ(camera.GetCamera(), nullptr);
  EXPECT_NE(camera.GetFollowCamera(), nullptr);
  EXPECT_NEAR(BattleCameraFieldOfView(4.0f / 3.0f), 2.0f * std::atan(std::tan(20.0f * kPi / 180.0f) * 4.0f / 3.0f), 1e-5f);
}

}  // namespace
