// The versus screen over the sample menu content, hosted as a loading scene hosts it: its 462
// frames, the stage and trial panels, the plates of card players only, and a GL view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <fstream>

#include "battle/BattleSetupBuilder.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/shader/ShaderSetup.h"
#include "menu/MenuSystem.h"
#include "menu/VersusScreen.h"
#include "scene/ArcadeRoute.h"
#include "scene/PlayerSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/menu/MenuDataFixture.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

void CardPlayer(PlayerSetup& player, const char16_t* name, size_t bytes) {
  player.Reset();
  std::memcpy(player.cardId, "4000123412341234", 16);
  std::memcpy(player.playerName, name, bytes);
  std::memcpy(player.title, u"COMBOS ALL DAY, EVERY DAY", 52);
  std::memcpy(player.guildName, u"NIGHT OWLS", 22);
  player.cardNumber6 = 11;  // a title with sparkles
  player.cardNumber5 = 3;
  player.playerClass = 2;
  player.cardWins = 120;
  player.cardLosses = 45;
  player.battlePoints = 98765;
  player.playerPoints = 4321;
  player.cardValue1 = 12;
  player.recordDisplay = 1;
}

// Hosts a versus screen until it is active; the caller runs and releases it.
VersusScreen* Host(const VersusSetupBlock& setup) {
  MenuSystem::Instance()->CreateTaskGroups(0);
  VersusScreen* screen = new VersusScreen(setup);
  const bool active = MenuData::WaitFor([&] {
    if (screen->IsReady() && !screen->IsStarted()) screen->Start();
    return screen->IsMenuActive();
  });
  EXPECT_TRUE(active);
  MenuSystem::Instance()->AddSystemTasks();
  screen->CreateTasks();
  return screen;
}

void Unhost(VersusScreen* screen) {
  screen->DestroyTasks();
  MenuSystem::Instance()->ReleaseSystemTasks();
  screen->Release();
  MenuSystem::Instance()->DestroyTaskGroups();
}

class VersusScreenTest : public DeviceTest {
 protected:
  VersusSetupBlock Setup(uint32_t flags, int32_t secondKind) {
    builder.SetCharacterId(0, 2);
    builder.SetCharacterId(1, 10);
    builder.SetPlayerKind(0, 0);
    builder.SetPlayerKind(1, secondKind);
    builder.SetStage(5);
    CardPlayer(players[0], u"KAEDE", 12);
    CardPlayer(players[1], u"BRUNO", 12);
    VersusSetupBlock setup;
    setup.flags = flags;
    setup.builder = &builder;
    setup.players[0] = &players[0];
    setup.players[1] = &players[1];
    return setup;
  }
  MenuData data;
  BattleSetupBuilder builder;
  PlayerSetup players[2];
};

TEST_F(VersusScreenTest, RunsFourHundredSixtyTwoFramesWithTheStagePanel) {
  VersusScreen* screen = Host(Setup(0x1, 2));
  ASSERT_NE(screen->GetNode(VersusScreen::kStageFrame), nullptr);
  EXPECT_STREQ(screen->GetNode(VersusScreen::kStageFrame)->GetName(), "5");
  EXPECT_EQ(screen->GetNode(VersusScreen::kTrialInfo), nullptr);
  EXPECT_GE(screen->GetStrokeAlpha(), 1) << "the alpha masks are found by name";
  EXPECT_EQ(screen->GetSide(0).portrait.state, kPortraitVersus);
  EXPECT_EQ(screen->GetSide(0).plate.GetState(), 0) << "the card player's plate";
  EXPECT_EQ(screen->GetSide(1).plate.GetState(), -1) << "the computer shows no plate";
  EXPECT_EQ(screen->GetNode(VersusScreen::kStagePoint)->GetSprite()->GetTrack(0).frame >> 16, 5);
  for (int i = 0; i < kVersusFrames - 1; ++i) MenuSystem::Instance()->RunUpdate();
  EXPECT_FALSE(screen->IsFinished());
  MenuSystem::Instance()->RunUpdate();
  EXPECT_TRUE(screen->IsFinished()) << "after exactly 462 frames";
  Unhost(screen);
}

TEST_F(VersusScreenTest, TheTrialPanelShowsTheTimeInHundredths) {
  VersusSetupBlock setup = Setup(0x1 | kVersusTrialPanel, 2);
  setup.trialBattle = 3;
  setup.trialTimeLeft = (12 << 16) + (1 << 15);  // 12.5 s
  VersusScreen* screen = Host(setup);
  LayoutNode* trial = screen->GetNode(VersusScreen::kTrialInfo);
  ASSERT_NE(trial, nullptr);
  EXPECT_EQ(screen->GetNode(VersusScreen::kStageFrame), nullptr);
  LayoutNode* time = trial->FindChild("trial_timeleft");
  ASSERT_NE(time, nullptr);
  const int expected[5] = {0, 5, 2, 1, 0};  // 01250, units first
  for (int d = 0; d < 5; ++d) EXPECT_EQ(time->GetChild(d)->GetSprite()->GetTrack(3).frame >> 16, expected[d]) << d;
  EXPECT_EQ(trial->FindDescendant("trial_stage_num")->GetSprite()->GetTrack(3).frame >> 16, 3);
  // A decimal point after the five digits, between the seconds and the hundredths.
  MenuSystem::Instance()->RunUpdate();
  LayoutNode* point = time->GetChild(4)->GetNextSibling();
  ASSERT_NE(point, nullptr);
  auto span = [](const LayoutNode* node) {
    const SpriteVertex* quad = node->GetSprite()->GetQuad();
    float left = quad[0].x, right = quad[0].x;
    for (int i = 1; i < 4; ++i) {
      left = std::min(left, quad[i].x);
      right = std::max(right, quad[i].x);
    }
    return std::make_pair(left, right);
  };
  EXPECT_LE(span(time->GetChild(2)).second, span(point).first + 1.0f) << "right of the seconds";
  EXPECT_LE(span(point).second, span(time->GetChild(1)).first + 1.0f) << "left of the hundredths";
  Unhost(screen);
}

// The stage panel names the kind of battle from the local route's current entry: its kind, and
// for a normal battle whether it is the route's first (numbered 0). Event battles are normal
// battles numbered 8.
TEST_F(VersusScreenTest, TheStagePanelNamesTheKindOfBattleFromTheRoute) {
  struct Case {
    int32_t kind, number, playerWordB, secondKind, expected;
    const char* what;
  };
  const Case cases[] = {
      {1, 0, 0, 2, 1, "the first battle of an arcade route"},
      {1, 3, 0, 2, 0, "a later normal battle"},
      {1, 8, 0, 2, 0, "an event battle"},
      {2, 6, 12, 2, 0, "the rival battle"},
      {3, 7, 13, 2, 2, "the final-boss battle"},
      {4, 8, 0, 2, 3, "the bonus battle"},
      {1, 0, 0, 0, 0, "two humans"},
  };
  for (const Case& c : cases) {
    VersusSetupBlock setup = Setup(0x1, c.secondKind);
    RouteBattle& battle = players[0].route.battles[2];
    battle = RouteBattle{};
    battle.kind = c.kind;
    battle.number = c.number;
    battle.playerWordB = c.playerWordB;
    players[0].route.current = 2;
    players[0].route.count = 9;
    VersusScreen* screen = Host(setup);
    LayoutNode* info = screen->GetNode(VersusScreen::kStageInfo);
    ASSERT_NE(info, nullptr);
    LayoutNode* type = info->FindChild("stage_type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetSprite()->GetTrack(3).frame >> 16, c.expected) << c.what;
    Unhost(screen);
  }
}

TEST_F(VersusScreenTest, AHumanWithoutACardShowsNoPlate) {
  VersusSetupBlock setup = Setup(0x1, 0);
  std::memset(players[1].cardId, 0, sizeof players[1].cardId);
  VersusScreen* screen = Host(setup);
  EXPECT_EQ(screen->GetSide(0).plate.GetState(), 0);
  EXPECT_EQ(screen->GetSide(1).plate.GetState(), -1);
  EXPECT_EQ(screen->GetSide(1).portrait.state, kPortraitVersus);
  Unhost(screen);
}

class VersusSnapshotTest : public GlGraphicsTest {};

TEST_F(VersusSnapshotTest, TheVersusScreenShowsBothFightersThePlatesAndTheStage) {
  MenuData data;
  datagen::DataTree tree = data.root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);
  BattleSetupBuilder builder;
  builder.SetCharacterId(0, 4);
  builder.SetCharacterId(1, 9);
  builder.SetStage(7);
  PlayerSetup players[2];
  CardPlayer(players[0], u"KAEDE", 12);
  CardPlayer(players[1], u"BRUNO", 12);
  VersusSetupBlock setup;
  setup.flags = 0x1;
  setup.builder = &builder;
  setup.players[0] = &players[0];
  setup.players[1] = &players[1];
  VersusScreen* screen = Host(setup);
  for (int i = 0; i < 60; ++i) MenuSystem::Instance()->RunUpdate();
  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF000000u);
  screen->Render(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
  std::ofstream("menu-versus-wide.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  Unhost(screen);
  // The backdrop is red on the left and blue on the right.
  const uint32_t left = At(pixels, 240, 440), right = At(pixels, 400, 440);
  EXPECT_GT((left >> 16) & 0xFF, left & 0xFF) << std::hex << left;
  EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF) << std::hex << right;
}

}  // namespace
