// The cockpit fed by two real characters, as a battle frame feeds it: each frame every character
// pushes its gauges, then the cockpit's update task runs. Expected values follow the gauges' rule:
// a new target moves linearly from the current value over the gauge's duration (8 frames for the
// super-combo gauge, 10 for the others).
#include <gtest/gtest.h>

#include "battle/BattleSystem.h"
#include "battle/chara/CharacterManager.h"
#include "battle/hud/BattleHud.h"
#include "battle/hud/HudCockpitPart.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RecordingDevice.h"
#include "tests/battle/chara/TwoFighters.h"
#include "tests/battle/hud/HudDataFixture.h"

namespace {

// The characters module of the battle: it hands out the two fighters of the fixture.
class Roster final : public CharacterManager {
 public:
  explicit Roster(BattleCharacter* const* characters) : characters_(characters) {}
  Character* GetCharacter(int32_t player) override {
    return player >= 0 && player < 2 ? characters_[player] : nullptr;
  }
  void HandleEvent(int32_t, int32_t*) override {}
  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo*) override {}
  void Stop() override {}
  void Unload() override {}
  void Notify(int32_t, intptr_t, void*) override {}

 private:
  BattleCharacter* const* characters_;
};

class CockpitFeedTest : public fighters::TwoFighters {
 protected:
  CockpitFeedTest() { Renderer::Instance().device = &device; }
  ~CockpitFeedTest() override { Renderer::Instance().device = nullptr; }
  void SetUp() override {
    TwoFighters::SetUp();
    if (HasFatalFailure()) return;
    data.setup = setup;
    ASSERT_TRUE(data.Load());
    hud = new BattleHud();
    hud->Load(&setup);
    hud->Start(&start);
    BattleSystem::Instance().InstallModuleDirectly(kModuleCharacters, &roster);
    BattleSystem::Instance().InstallModuleDirectly(kModuleHud, hud);
    cockpit = hud->GetCockpitPart();
  }
  void TearDown() override {
    BattleSystem::Instance().InstallModuleDirectly(kModuleHud, nullptr);
    BattleSystem::Instance().InstallModuleDirectly(kModuleCharacters, nullptr);
    if (hud != nullptr) {
      hud->Stop();
      hud->Unload();
      delete hud;
    }
    TwoFighters::TearDown();
  }
  // One battle frame as far as the cockpit sees it.
  void Frame() {
    for (BattleCharacter* character : characters) character->UpdateHudGauges();
    cockpit->RunUpdate();
  }
  float Shown(int32_t player, int32_t gauge) const { return cockpit->GetPanel(player)->gauges[gauge].current; }

  platform::RecordingDevice device;
  HudData data{HudData::Build(root)};
  Roster roster{characters};
  BattleHud* hud = nullptr;
  HudCockpitPart* cockpit = nullptr;
};

TEST_F(CockpitFeedTest, GaugeChangesMoveLinearlyOverTheirDurations) {
  // The stun gauge stands high so that a stun value in the wrong slot would show.
  defender()->SetGaugeValue(kGaugeStun, FixedFromInt(880));  // 0.8 of 1100
  Frame();
  EXPECT_FLOAT_EQ(Shown(0, kHudGaugeSuper), 0.0f);
  EXPECT_FLOAT_EQ(Shown(0, kHudGaugeRevenge), 0.0f);
  defender()->SetGaugeValue(kGaugeSuper, FixedFromInt(500));    // 0.5 of 1000
  defender()->SetGaugeValue(kGaugeRevenge, FixedFromInt(300));  // 0.75 of 400
  defender()->SetGaugeValue(kGaugeVitality, FixedFromInt(600)); // 0.6 of 1000
  for (int k = 1; k <= 10; ++k) {
    Frame();
    EXPECT_NEAR(Shown(0, kHudGaugeSuper), 0.5f * static_cast<float>(k < 8 ? k : 8) / 8.0f, 1e-5f) << k;
    EXPECT_NEAR(Shown(0, kHudGaugeRevenge), 0.075f * static_cast<float>(k), 1e-5f) << k;
    EXPECT_NEAR(Shown(0, kHudGaugeVitality), 1.0f - 0.04f * static_cast<float>(k), 1e-5f) << k;
    EXPECT_FLOAT_EQ(Shown(0, kHudGaugeRecoverable), 1.0f) << k;
    EXPECT_FLOAT_EQ(Shown(1, kHudGaugeSuper), 0.0f) << k;
  }
  EXPECT_FLOAT_EQ(cockpit->GetGauge(0, kHudGaugeSuper), 0.5f);
  EXPECT_FLOAT_EQ(cockpit->GetGauge(0, kHudGaugeRevenge), 0.75f);
}

TEST_F(CockpitFeedTest, AHitFlashesTheDefendersVitalityFrame) {
  const HudCockpitPanel* panel = cockpit->GetPanel(0);
  ASSERT_NE(panel->flash[0], nullptr);
  Frame();
  EXPECT_FALSE(IsListed(cockpit, panel->flash[0]));
  Hit();
  ASSERT_LT(Gauge(defender(), kGaugeVitality), FixedFromInt(1000));
  EXPECT_TRUE(IsListed(cockpit, panel->flash[0]));
  EXPECT_FALSE(IsListed(cockpit, panel->flash[1]));
  EXPECT_FALSE(IsListed(cockpit, cockpit->GetPanel(1)->flash[0]));
}

}  // namespace
