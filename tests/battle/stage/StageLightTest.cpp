// The Light library: the stage's main light "MAIN" from the light module, lights created and
// found by scripts, their types, colours, falloffs, cones, attribute masks, turning angles and
// release types, and a light animation of the stage pack driving a light's colour frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/BattleSystem.h"
#include "battle/modules/BattleLight.h"
#include "battle/modules/BattleLights.h"
#include "battle/stage/StageManager.h"
#include "graphics/view/LightSource.h"
#include "tests/battle/stage/ScriptStageFixture.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/StageModels.h"

namespace {

class LightLibraryTest : public stagetest::ScriptStageTest {
 protected:
  // The light module is installed before any load, so the stage registers "MAIN" into lights_.
  void SetUp() override {
    ScriptStageTest::SetUp();
    BattleSystem::Instance().InstallModuleDirectly(kModuleLights, &lights_);
  }
  void TearDown() override {
    // The stage is unloaded while the module is still installed, because unloading gives "MAIN"
    // back to the module.
    stage_.Unload();
    BattleSystem::Instance().InstallModuleDirectly(kModuleLights, nullptr);
    ScriptStageTest::TearDown();
  }
  void Load(const std::string& setup0) {
    ScriptStageTest::Load(
        stagetest::Pack(setup0, "", {{"lamp.ema", datagen::WriteEma(datagen::StageLampFlickerMotion())}}));
  }
  void LoadPack(int32_t id) { stagetest::LoadPack(stage_, pack_, id); }

  BattleLights lights_;
};

TEST_F(LightLibraryTest, TheMainLightIsTheBattleLightMain) {
  Load("local m = Light.GetMainLight()\n"
       "assert(m ~= nil)\n"
       "assert(Light.Search('main') == m)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  BattleLight* main = lights_.FindLight("MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(stage_.GetMainBattleLight(), main);
  EXPECT_EQ(stage_.GetMainLight(), main->GetRecord());
  EXPECT_EQ(main->GetOwner(), 0) << "kept when the light module stops";
  EXPECT_EQ(main->GetKind(), kLightPlacedByTransform);
  EXPECT_EQ(main->GetRecord()->attenuationMode, 16u);
  EXPECT_EQ(main->GetRecord()->groupMask, 0x11FFu);
  lights_.Stop();
  lights_.Update(1.0f);
  EXPECT_EQ(lights_.FindLight("MAIN"), main);
  // The module follows the stage's base.
  stage_.baseTranslation = Vec4{3, 0, 0, 0};
  stage_.ApplyBaseTransform();
  // The stage's base translation reaches the module's transform as the translation row of its
  // matrix.
  EXPECT_EQ(lights_.GetTransform()->m[3][0], 3.0f);
  stage_.Unload();
  EXPECT_EQ(lights_.FindLight("MAIN"), nullptr) << "given back with the stage";
}

TEST_F(LightLibraryTest, ScriptsSetLightsAsTheyAsk) {
  Load(
      "local l = Light.Create('Spot_A')\n"
      "assert(Light.Search('spot') == l)\n"
      "local missing = Light.Search('nothing')\n"
      "assert(missing ~= nil)\n"
      "Light.SetDiffuse(missing, 1, 1, 1, 1)\n"
      "assert(Light.Search(7) == nil)\n"
      "Light.SetType(l, 7)\n"
      "Light.SetReleaseType(l, 9, 30)\n"
      "Light.SetAttr(l, 1, 0, 1, 0, 0, 1)\n"
      "Light.SetDiffuse(l, -1, 0.5, 2, -3)\n"
      "Light.SetSpecular(l, 0.25, -2, 0, 1)\n"
      "Light.SetSpotAngle(l, 30, 45)\n"
      "Light.SetRotate(l, 0, 90, 0)\n"
      "local x, y, z = Light.GetRotate(l)\n"
      "assert(x == 0 and math.abs(y - 1.5707964) < 1e-6 and z == 0)\n"
      "Light.SetPos(l, 1, 2, 3)\n"
      "Light.SetTrans(l, 4, 5, 6)\n"
      "local a, b, c = Light.GetPos(l)\n"
      "assert(a == 1 and b == 2 and c == 3)\n"
      "a, b, c = Light.GetTrans(l)\n"
      "assert(a == 4 and b == 5 and c == 6)\n"
      "Light.SetBaseType(l, 5)\n"
      "Light.SetResetType(l, 2)\n"
      "Light.SetResetType(l, 3)\n"
      "Light.SetReflectScr(l, 1)\n"
      "local q = Light.Create(42)\n"
      "Light.SetConstant(q, 1)\n"
      "Light.SetAttnParam(q, 'clq', 1, 2, 3)\n"
      "local r = Light.Create()\n"
      "Light.SetAttnParam(r, 3, 1, 2, 3)\n"
      "Light.SetType(r, 2)\n"
      "Light.SetConstant(r, 1)\n"
      "Light.SetAttnParam(r, 'Linear', 5, 50)\n"
      "Light.SetConstant(r, 0)\n"
      "Light.SetReleaseType(r, 3, 45)\n"
      "local d1, d2, d3, d4 = Light.GetDiffuse(nil)\n"
      "assert(d1 == 0 and d4 == 0)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  BattleLight* l = lights_.FindLight("Spot_A");
  BattleLight* q = lights_.FindLight("42");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(q, nullptr);
  const LightSource* ls = l->GetRecord();
  // A type of 7 was replaced by 0, and release type 9 left mode 0.
  EXPECT_EQ(ls->type, 0);
  float life = -1;
  EXPECT_EQ(l->GetMode(&life), 0);
  EXPECT_EQ(ls->groupMask, 0x1005u);
  // Diffuse components below zero become 0, while 2 is kept as given; specular -2 becomes 0 in the
  // same way.
  EXPECT_EQ(ls->color0.x, 0.0f);
  EXPECT_EQ(ls->color0.y, 0.5f);
  EXPECT_EQ(ls->color0.z, 2.0f);
  EXPECT_EQ(ls->color0.w, 0.0f);
  EXPECT_EQ(ls->color1.y, 0.0f);
  // Spot angles are given in degrees and stored in radians: 30 and 45 become π/6 and π/4.
  EXPECT_NEAR(ls->innerCone, 0.5235988f, 1e-6);
  EXPECT_NEAR(ls->outerCone, 0.7853982f, 1e-6);
  EXPECT_EQ(l->GetKind(), 5);
  // Reset type 2 followed by reset type 3 leaves the owner at 2.
  EXPECT_EQ(l->GetOwner(), 2);
  EXPECT_NE(l->GetFlags() & kLightReflectScreen, 0u);
  const LightSource* qs = q->GetRecord();
  // SetConstant adds kLightPrimary to the mode. The clq values are taken as quadratic, linear and
  // constant into c2, c1 and c0.
  EXPECT_EQ(qs->attenuationMode, 4u | kLightPrimary);
  EXPECT_EQ(qs->c2, 1.0f) << "quadratic";
  EXPECT_EQ(qs->c1, 2.0f) << "linear";
  EXPECT_EQ(qs->c0, 3.0f) << "constant";
  // r has no name to find it by, so it is reached through the creation-order list, past q.
  BattleLight* r = l->next->next;
  ASSERT_NE(r, nullptr);
  const LightSource* rs = r->GetRecord();
  EXPECT_EQ(rs->type, 2);
  EXPECT_EQ(rs->attenuationMode, 1u);
  EXPECT_EQ(rs->c1, 5.0f);
  EXPECT_EQ(rs->c2, 50.0f);
  // A later linear falloff writes only c1 and c2, so c0 keeps the 3 from the earlier numeric mode
  // 3 call. SetConstant(r, 0) removed kLightPrimary, leaving mode 1.
  EXPECT_EQ(rs->c0, 3.0f) << "from the earlier CLQ";
  EXPECT_EQ(r->GetMode(&life), 3);
  EXPECT_EQ(life, 45.0f);
  EXPECT_EQ(r->GetOwner(), 1);
}

TEST_F(LightLibraryTest, ConstantFlagSurvivesAFalloffChange) {
  Load("local l = Light.Create('x')\n"
       "Light.SetConstant(l, 1)\n"
       "Light.SetAttnParam(l, 'Linear', 5, 50)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  // Here the constant flag is set first, and the later falloff change keeps it beside the linear
  // mode.
  EXPECT_EQ(lights_.FindLight("x")->GetRecord()->attenuationMode, 1u | kLightPrimary);
}

TEST_F(LightLibraryTest, DirectionsTurnIntoTwoAngles) {
  // (direction, rotation in degrees) -> the two angles in degrees.
  const struct {
    float x, y, z;
    float ry;
    float a, b;
  } cases[] = {
      {0, -1, 0, 0, 0, 0},        // straight down
      {1, 0, 0, 0, 90, 90},       // +x: the y-z part vanishes, acos(0)
      {-1, 0, 0, 0, 90, -90},     // -x
      {0, 0, 1, 0, -90, 90},      // +z: n = (0,0,1), a negated; m vanishes
      {0, -1, -1, 0, 45, 0},      // down and toward -z
      {0, -1, -1, 180, -45, 0},   // turned half round about y: down and toward +z
  };
  // Each case makes its own light and stores the two angles from GetDirToRot in that light's
  // position, where the test reads them back.
  std::string script = "results = {}\n";
  for (const auto& c : cases) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "do local l = Light.Create() Light.SetDir(l, %g, %g, %g) Light.SetRotate(l, 0, %g, 0) "
                  "local a, b = Light.GetDirToRot(l) Light.SetPos(l, a, b, 0) end\n",
                  c.x, c.y, c.z, c.ry);
    script += line;
  }
  Load(script);
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  BattleLight* light = lights_.First();
  ASSERT_NE(light, nullptr);
  // Lights are listed in creation order, so the script's lights follow "MAIN" in case order.
  light = light->next;  // after "MAIN"
  for (const auto& c : cases) {
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->Position()->x, c.a, 0.05f) << c.x << "," << c.y << "," << c.z << " ry " << c.ry;
    EXPECT_NEAR(light->Position()->y, c.b, 0.05f) << c.x << "," << c.y << "," << c.z << " ry " << c.ry;
    light = light->next;
  }
}

TEST_F(LightLibraryTest, ALightAnimationDrivesTheColourFrameByFrame) {
  Load("local l = Light.Create('Glow')\n"
       "Light.SetMotionFile(l, 'lamp.ema')\n"
       "Light.SetMotion(l, 'Missing')\n"
       "Light.SetMotion(l, 'Flicker')\n"
       "Light.SetLoop(l, true)\n"
       "Light.SetTrans(l, -5, 0, 10)\n"
       "local once = Light.Create('Once')\n"
       "Light.SetMotionFile(once, 'lamp.ema')\n"
       "Light.SetReleaseType(once, 1, 0)\n"
       "local unbound = Light.Create('Unbound')\n"
       "Light.SetMotionFile(unbound, 'lamp.ema')\n"
       "Light.SetMotionFile(unbound)\n"
       "Light.SetMotion(unbound, 0)\n");
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  BattleLight* glow = lights_.FindLight("Glow");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetAnimation(), 0);
  // Clearing the motion file with a bare SetMotionFile leaves SetMotion nothing to bind, so the
  // animation index is -1. For Glow, the unknown name 'Missing' did not prevent 'Flicker' from
  // binding as 0.
  EXPECT_EQ(lights_.FindLight("Unbound")->GetAnimation(), -1);
  // Intensity keys 1.2 at 0, 0.3 at 3, 1.2 at 5, 1.0 at 11, 0.15 at 13, 1.2 at 14 and 23, and
  // the midpoints between keys. The first update does not advance.
  const struct {
    int frame;
    float intensity;
  } keys[] = {{0, 1.2f}, {3, 0.3f}, {4, 0.75f}, {5, 1.2f}, {8, 1.1f}, {13, 0.15f}, {14, 1.2f}, {23, 1.2f}};
  int frame = 0;
  lights_.Update(1.0f);
  for (const auto& k : keys) {
    while (frame < k.frame) {
      lights_.Update(1.0f);
      ++frame;
    }
    EXPECT_NEAR(glow->GetRecord()->color0.w, k.intensity, 1e-4) << "frame " << k.frame;
  }
  EXPECT_NEAR(glow->GetRecord()->color0.x, 1.0f, 1e-5);
  // Placed 3.2 above its translation, in stage space.
  EXPECT_NEAR(glow->GetRecord()->position.x, -5.0f, 1e-4);
  EXPECT_NEAR(glow->GetRecord()->position.y, 3.2f, 1e-4);
  EXPECT_NEAR(glow->GetRecord()->position.z, 10.0f, 1e-4);
  // The loop wraps and dips again; the once-only light has removed itself at its end.
  lights_.Update(1.0f);
  EXPECT_NE(lights_.FindLight("Glow"), nullptr);
  // Release type 1 with time 0 removes the light at the end of its animation.
  EXPECT_EQ(lights_.FindLight("Once"), nullptr);
  // The loop wrapped on this update, so the time restarts at 1.
  EXPECT_FLOAT_EQ(glow->GetTime(), 1.0f);
  EXPECT_LT(glow->GetRecord()->color0.w, 1.1f);
}

TEST_F(LightLibraryTest, TheSampleLampFlickers) {
  pack_ = datagen::BuildStagePack(1);
  LoadPack(1);
  ASSERT_EQ(stage_.IsReady(), 1) << stage_.GetLoadError();
  BattleLight* lamp = lights_.FindLight("LAMP1");
  ASSERT_NE(lamp, nullptr);
  float low = 10, high = 0;
  // 48 frames are enough to pass both a dip below 0.5 and a peak above 1 in the sample lamp's
  // flicker.
  for (int i = 0; i < 48; ++i) {
    lights_.Update(1.0f);
    low = std::min(low, lamp->GetRecord()->color0.w);
    high = std::max(high, lamp->GetRecord()->color0.w);
  }
  EXPECT_LT(low, 0.5f);
  EXPECT_GT(high, 1.0f);
  EXPECT_EQ(lamp->GetRecord()->type, kLightPoint);
  EXPECT_NEAR(lamp->GetRecord()->position.x, -5.25f, 1e-4);
}

}  // namespace
