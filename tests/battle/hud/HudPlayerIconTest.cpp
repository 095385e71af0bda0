// The icons that stand over points of the battle, on the recording device: the local player's
// "YOU" icon of a link battle over its own fighter's head, and the weapon icons over the props
// lying on the floor, on the 16:9 display and on the 4:3 one. For the player icon, on the master
// (the local player on the left, player 0) and the slave (on the right, player 1).
//
// The battle camera looks from (0, 1, -4) at (0, 1, 0) through a lens of 90 degrees upright, with
// the display's aspect (as the battle camera takes it). The fighters' heads (body point 38) stand
// at (-2, 2, 0) and (2, 2, 0): 4 units ahead, 1 above the line of sight, 2 to its side. Upright
// that is 0.25 of the half-height above the middle; across, 2 / (4 x aspect) of the half-width
// from it: 0.28125 on 16:9, 0.375 on 4:3. On the 16:9 picture (the 1280 x 720 sprite screen) the
// heads stand at x 460 and 820, y 270. On the 4:3 display the sprite screen is 960 x 720 (x 300
// and 660, y 270) shown at two thirds on the 640 x 480 picture: x 200 and 440, y 180. The icon's
// layout centres its tag 40 sprite-screen pixels above the point, and its bob lifts it by up to
// 8 more.
//
// Each fighter's two props lie on the floor one unit to each side of its feet: x -3 and -1 for
// the left fighter, 1 and 3 for the right one, y 0, z 0. The icon stands over the point 0.25
// above the prop: 0.75 below the line of sight, 0.1875 of the half-height under the middle, y
// 427.5 on the sprite screen (285 on the 4:3 picture). Across, 1 / (4 x aspect) and 3 / (4 x
// aspect) of the half-width: 0.140625 and 0.421875 on 16:9 (x 370, 550, 730 and 910), 0.1875 and
// 0.5625 on 4:3 (sprite-screen x 210, 390, 570 and 750; on the picture 140, 260, 380 and 500).
// The weapon layout centres its tag 20 sprite-screen pixels above the point; the icon takes the
// projected place itself, so its bob does not move it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/BattleSystem.h"
#include "battle/CameraManager.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterManager.h"
#include "battle/chara/OptionProp.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/hud/HudIconPart.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/view/Camera.h"
#include "tests/battle/ForgetTheBattle.h"
#include "tests/battle/hud/HudDataFixture.h"
#include "tests/support/DrawnQuads.h"

namespace {

constexpr float kPi = 3.14159265f;

// A prop that lies on the floor at a place of its own.
class LyingProp final : public OptionProp {
 public:
  explicit LyingProp(float x) : OptionProp(OptionPropEntry{kPropClaw, nullptr}, nullptr) {
    state_ = kPropLying;
    world_.m[3][0] = x;
    world_.m[3][1] = 0.0f;
    world_.m[3][2] = 0.0f;
  }
  void Fly(float) override {}
};

// A fighter standing still: its head is body point 38, every other point its feet. Its two props
// lie on the floor one unit to each side of its feet.
class StandingFighter final : public Character {
 public:
  StandingFighter(float x) : head_{x, 2.0f, 0.0f, 1.0f}, feet_{x, 0.0f, 0.0f, 1.0f} {
    props_.SetProp(0, new LyingProp(x - 1.0f));
    props_.SetProp(1, new LyingProp(x + 1.0f));
  }
  const Vec4* GetPointPosition(int32_t point) override { return point == 38 ? &head_ : &feet_; }
  OptionPropSet* GetOptionProps() override { return &props_; }
  const Vec4* GetFocusPoint() override { return &feet_; }
  void GetVitality(Fixed* out) override { *out = kFixedOne; }
  void GetVitalityMax(Fixed* out) override { *out = kFixedOne; }
  void GetVitalityRatio(Fixed* out) override { *out = kFixedOne; }
  void GetRecoverableVitality(Fixed* out) override { *out = kFixedOne; }
  void GetRecoverableVitalityMax(Fixed* out) override { *out = kFixedOne; }
  void GetRecoverableVitalityRatio(Fixed* out) override { *out = kFixedOne; }
  void GetSuperGauge(Fixed* out) override { *out = 0; }
  void GetSuperGaugeMax(Fixed* out) override { *out = kFixedOne; }
  void GetSuperGaugeRatio(Fixed* out) override { *out = 0; }
  void GetRevengeGauge(Fixed* out) override { *out = 0; }
  void GetRevengeGaugeMax(Fixed* out) override { *out = kFixedOne; }
  void GetRevengeGaugeRatio(Fixed* out) override { *out = 0; }
  void GetStun(Fixed* out) override { *out = 0; }
  void GetStunMax(Fixed* out) override { *out = kFixedOne; }
  void GetStunRatio(Fixed* out) override { *out = 0; }
  int32_t GetStateKind() override { return kStateNeutral; }
  int32_t IsSequenceOver() override { return 0; }
  int32_t IsDefeated() override { return 0; }
  uint32_t GetFinishFlags() override { return 0; }
  int32_t EndRound() override { return 0; }
  int32_t IsPushExempt() override { return 0; }
  uint32_t GetFeatureMask() override { return 0xFFFFFFFFu; }
  void SetOptionFlag(int32_t) override {}
  int32_t IsInvisible() override { return 0; }
  uint32_t GetStateWord() override { return 0; }

 private:
  Vec4 head_, feet_;
  OptionPropSet props_{nullptr, nullptr};
};

// The characters module: the two standing fighters.
class StandingFighters final : public CharacterManager {
 public:
  Character* GetCharacter(int32_t player) override { return player == 0 ? &left_ : player == 1 ? &right_ : nullptr; }
  void HandleEvent(int32_t, int32_t*) override {}
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}

 private:
  StandingFighter left_{-2.0f};
  StandingFighter right_{2.0f};
};

// The camera module: one camera, its matrices left stale for the icon to bring up to date.
class FixedCamera final : public CameraManager {
 public:
  explicit FixedCamera(float aspect) {
    camera_.eye = Vec4{0.0f, 1.0f, -4.0f, 1.0f};
    camera_.interest = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    camera_.roll = 0.0f;
    camera_.frustum.fov = kPi / 2.0f;
    camera_.frustum.aspect = aspect;
    camera_.dirty = kCameraAllDirty;
  }
  Camera* GetCamera() override { return &camera_; }
  const Mat44* GetViewProjection() override { return &camera_.view; }
  void UpdateCameraMatrices(Mat44* view, Mat44* projection) override {
    *view = camera_.view;
    *projection = camera_.projection;
  }
  void GetEyeAndInterest(Vec4* eye, Vec4* interest) override {
    *eye = camera_.eye;
    *interest = camera_.interest;
  }
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}

 private:
  Camera camera_;
};

struct IconCase {
  const char* name;
  uint32_t width, height;  // the display's picture
  float aspect;
  int32_t localPlayer;            // the cabinet's own player: 0 on the master, 1 on the slave
  float headX, headY;             // its head on the picture
  float toPicture;                // picture pixels per sprite-screen pixel
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

const IconCase kIconCases[] = {
    {"WideMaster", 1280, 720, 16.0f / 9.0f, 0, 460.0f, 270.0f, 1.0f},
    {"WideSlave", 1280, 720, 16.0f / 9.0f, 1, 820.0f, 270.0f, 1.0f},
    {"FourThreeMaster", 640, 480, 4.0f / 3.0f, 0, 200.0f, 180.0f, 2.0f / 3.0f},
    {"FourThreeSlave", 640, 480, 4.0f / 3.0f, 1, 440.0f, 180.0f, 2.0f / 3.0f},
};

// The icon part over the test's HUD data on the recording device; each case sets the display.
class HudIconFixture : public DeviceTest {
 protected:
  void SetUp() override { ASSERT_TRUE(data.Load()); }
  void TearDown() override {
    part.Stop();
    part.Unload();
    ForgetTheBattle();
    SpriteManager::Instance().SetScreenRect(nullptr);
  }

  HudData data;
  HudIconPart part;
};

class HudPlayerIconTest : public HudIconFixture, public testing::WithParamInterface<IconCase> {};

TEST_P(HudPlayerIconTest, TheLocalPlayersIconStandsOverItsOwnFightersHead) {
  const IconCase& c = GetParam();
  SpriteManager::Instance().SetScreenForDisplay(c.width, c.height);
  // A link battle: the local player is this cabinet's human, the other the peer cabinet's.
  data.setup.lanFlag = 1;
  for (int32_t p = 0; p < 2; ++p) data.setup.players[p].playerKind = p == c.localPlayer ? 0 : 1;
  BattleSystem& battle = BattleSystem::Instance();
  battle.UseSetupDirectly(data.setup);
  StandingFighters fighters;
  FixedCamera camera(c.aspect);
  battle.InstallModuleDirectly(kModuleCharacters, &fighters);
  battle.InstallModuleDirectly(kModuleCamera, &camera);
  part.Load(&data.setup);
  RoundStartInfo info = {};
  info.setup = &data.setup;
  part.Start(&info);
  // The judge shows every player's icon; only the local player's shows.
  part.ShowPlayerIcon(0);
  part.ShowPlayerIcon(1);
  for (int frame = 0; frame < 5; ++frame) part.RunUpdate();
  part.RunSystemRender(core);
  const std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
  battle.InstallModuleDirectly(kModuleCharacters, nullptr);
  battle.InstallModuleDirectly(kModuleCamera, nullptr);
  ASSERT_EQ(quads.size(), 1u) << "one icon, the local player's";
  const ScreenBox tag = quads[0].OnPicture(static_cast<float>(c.width), static_cast<float>(c.height));
  EXPECT_NEAR(tag.CentreX(), c.headX, 1.0f) << tag.Describe();
  EXPECT_LE(tag.CentreY(), c.headY - 40.0f * c.toPicture + 1.0f) << tag.Describe();
  EXPECT_GE(tag.CentreY(), c.headY - 48.0f * c.toPicture - 1.0f) << tag.Describe();
}

INSTANTIATE_TEST_SUITE_P(Displays, HudPlayerIconTest, testing::ValuesIn(kIconCases),
                         [](const testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// The weapon icons over the four props lying on the floor during the fight, one unit to each side
// of each fighter's feet.
struct WeaponCase {
  const char* name;
  uint32_t width, height;  // the display's picture
  float aspect;
  float propX[4];          // the props' places on the picture, from left to right
  float propY;
  float toPicture;         // picture pixels per sprite-screen pixel
};

void PrintTo(const WeaponCase& c, std::ostream* out) { *out << c.name; }

const WeaponCase kWeaponCases[] = {
    {"Wide", 1280, 720, 16.0f / 9.0f, {370.0f, 550.0f, 730.0f, 910.0f}, 427.5f, 1.0f},
    {"FourThree", 640, 480, 4.0f / 3.0f, {140.0f, 260.0f, 380.0f, 500.0f}, 285.0f, 2.0f / 3.0f},
};

class HudWeaponIconTest : public HudIconFixture, public testing::WithParamInterface<WeaponCase> {};

TEST_P(HudWeaponIconTest, EachWeaponIconStandsOverItsPropLyingBesideItsFighter) {
  const WeaponCase& c = GetParam();
  SpriteManager::Instance().SetScreenForDisplay(c.width, c.height);
  BattleSystem& battle = BattleSystem::Instance();
  battle.UseSetupDirectly(data.setup);
  StandingFighters fighters;
  FixedCamera camera(c.aspect);
  battle.InstallModuleDirectly(kModuleCharacters, &fighters);
  battle.InstallModuleDirectly(kModuleCamera, &camera);
  // The icons show over lying props only during the fight with the effects in full.
  battle.SetEffectFactorA(1.0f);
  battle.SetPhase(kPhaseFight);
  part.Load(&data.setup);
  RoundStartInfo info = {};
  info.setup = &data.setup;
  part.Start(&info);
  for (int frame = 0; frame < 5; ++frame) part.RunUpdate();
  part.RunRender(core);
  std::vector<DrawnQuad> quads = DrawnQuads(PlayRecorded());
  battle.InstallModuleDirectly(kModuleCharacters, nullptr);
  battle.InstallModuleDirectly(kModuleCamera, nullptr);
  ASSERT_EQ(quads.size(), 4u) << "one icon for each prop";
  const float width = static_cast<float>(c.width), height = static_cast<float>(c.height);
  std::sort(quads.begin(), quads.end(), [&](const DrawnQuad& a, const DrawnQuad& b) {
    return a.OnPicture(width, height).CentreX() < b.OnPicture(width, height).CentreX();
  });
  for (size_t i = 0; i < quads.size(); ++i) {
    const ScreenBox tag = quads[i].OnPicture(width, height);
    EXPECT_NEAR(tag.CentreX(), c.propX[i], 1.0f) << "prop " << i << ": " << tag.Describe();
    EXPECT_NEAR(tag.CentreY(), c.propY - 20.0f * c.toPicture, 1.0f) << "prop " << i << ": " << tag.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, HudWeaponIconTest, testing::ValuesIn(kWeaponCases),
                         [](const testing::TestParamInfo<WeaponCase>& info) { return std::string(info.param.name); });

}  // namespace
