// A battle frame's HUD on the real GL device: the sample HUD data loaded through the resource
// table, two players mid-fight (vitality 62% and 35%, a third of the super-combo gauge, the timer
// at 57), drawn on a 640 x 480 display in its 960 x 720 design space, read back and compared with
// a kept image within a tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "battle/hud/BattleHud.h"
#include "battle/hud/HudAnnouncePart.h"
#include "battle/hud/HudCockpitPart.h"
#include "battle/hud/HudPart.h"
#include "battle/hud/HudResultPart.h"
#include "battle/hud/HudIconPart.h"
#include "battle/hud/HudPausePart.h"
#include "graphics/shader/ShaderSetup.h"
#include "platform/image/ImageDecoder.h"
#include "tests/battle/hud/HudDataFixture.h"
#include "tests/graphics/gl/FixturePicture.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

const char kFixture[] = "tests/battle/hud/fixtures/battle-frame-hud.png";

class HudSnapshotTest : public GlGraphicsTest {
 protected:
  // Writes the drawn frame as a PNG file in the current folder, for a person to look at.
  static void SavePicture(const char* file, const std::vector<uint32_t>& pixels) {
    const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // The sample shaders and the HUD's data, loaded as the game loads them.
  void LoadShadersAndHud(HudData& data) {
    datagen::DataTree tree = data.root.Tree();
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    ASSERT_TRUE(data.Load());
  }
};

TEST_F(HudSnapshotTest, ABattleFrameShowsBothVitalityBarsTheTimerAndTheNames) {
  HudData data;
  ASSERT_NO_FATAL_FAILURE(LoadShadersAndHud(data));
  ScreenRect design{960.0f, 720.0f, 0.75f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);

  BattleHud hud;
  hud.Load(&data.setup);
  RoundStartInfo info = {};
  info.setup = &data.setup;
  info.roundIndex = 1;
  info.players[0][0] = 3;  // player 0 has won a round by finish kind 3
  info.players[0][8] = 12300;
  hud.Start(&info);
  HudCockpitPart* cockpit = hud.GetCockpitPart();
  cockpit->SetTimer(57 << 16);
  cockpit->SetGauge(0, kHudGaugeVitality, 0.62f);
  cockpit->SetGauge(0, kHudGaugeRecoverable, 0.70f);
  cockpit->SetGauge(1, kHudGaugeVitality, 0.35f);
  cockpit->SetGauge(1, kHudGaugeRecoverable, 0.41f);
  cockpit->SetGauge(0, kHudGaugeSuper, 0.34f);
  cockpit->SetGauge(1, kHudGaugeRevenge, 0.6f);
  for (int frame = 0; frame < 30; ++frame) {
    for (int32_t i = 0; i < kHudPartCount; ++i) hud.GetPart(i)->RunUpdate();
  }
  EXPECT_EQ(cockpit->GetTimerValue().current, 57 << 16);
  EXPECT_NEAR(cockpit->GetPanel(1)->gauges[kHudGaugeVitality].current, 0.35f, 1e-4f);

  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF203040u);
  for (int32_t i = 0; i < kHudPartCount; ++i) hud.GetPart(i)->RunRender(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  SavePicture("hud-battle-frame.png", pixels);

  // The vitality bars: player 0's yellow fill reaches 62% of its width from the left edge,
  // player 1's 35% from the right edge (bar 472 design units = 314.7 pixels at 2/3).
  const auto yellow = [](uint32_t p) { return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x80; };
  EXPECT_TRUE(yellow(At(pixels, 24 + 60, 27))) << std::hex << At(pixels, 84, 27);
  EXPECT_FALSE(yellow(At(pixels, 24 + 260, 27)));
  EXPECT_TRUE(yellow(At(pixels, 640 - 24 - 60, 27)));
  EXPECT_FALSE(yellow(At(pixels, 640 - 24 - 150, 27)));
  hud.Stop();
  hud.Unload();

  EXPECT_TRUE(MatchesFixturePicture(pixels, kWidth, kFixture, 24, 0.985));
}

// The result screen as the judge opens it after a won match against the computer: the cockpit
// sent out first, then the bonuses counted up under their panel, drawn in the 1280 x 720 design
// space of the 640 x 480 display (half width, two thirds height) and written as hud-result.png.
TEST_F(HudSnapshotTest, TheResultsBonusesReadInWhiteOnTheirPanel) {
  HudData data;
  ASSERT_NO_FATAL_FAILURE(LoadShadersAndHud(data));
  ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);

  BattleHud hud;
  hud.Load(&data.setup);
  RoundStartInfo info = {};
  info.setup = &data.setup;
  info.roundIndex = 1;
  info.players[0][8] = 12345678;
  hud.Start(&info);
  hud.GetCockpitPart()->StartFrameOut();
  HudResultData shown = {};
  shown.commentFlag = 1;
  shown.won = 1;
  shown.vitalBonus = 5000;
  shown.timeBonus = 2000;
  shown.perfectBonus = 10000;
  hud.GetResultPart()->Show(&shown);
  for (int frame = 0; frame < 120; ++frame) {
    for (int32_t i = 0; i < kHudPartCount; ++i) hud.GetPart(i)->RunUpdate();
  }
  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF203040u);
  for (int32_t i = 0; i < kHudPartCount; ++i) hud.GetPart(i)->RunRender(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  SavePicture("hud-result.png", pixels);
  hud.Stop();
  hud.Unload();

  // The panel's lines of words and numbers (design x 300..980, y 240..500): white text, not the
  // panel's dark blue over it.
  int bright = 0;
  for (int y = 240 * 2 / 3; y < 500 * 2 / 3; ++y) {
    for (int x = 300 / 2; x < 980 / 2; ++x) bright += Bright(At(pixels, x, y), 0xE0) ? 1 : 0;
  }
  EXPECT_GT(bright, 400);
}

// The winner's call ("... WINS") and the shown player's name on the result screen are placed by
// their centres on the middle of the screen: what they show, the letters, stands centred there
// too, not leaning to the left of their boxes.
TEST_F(HudSnapshotTest, TheWinnersCallAndTheResultsNameStandCentred) {
  HudData data;
  ASSERT_NO_FATAL_FAILURE(LoadShadersAndHud(data));
  ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);
  struct Case {
    const char* name;
    float top, bottom;  // the band of design rows the words stand in
    std::function<HudPart*(BattleHud&)> show;
  };
  const Case cases[] = {
      {"the winner's call", 280.0f, 380.0f,
       [](BattleHud& hud) -> HudPart* {
         HudAnnouncePart* part = hud.GetAnnouncePart();
         part->SetWinner(0);
         part->Queue(kAnnounceWinner);
         return part;
       }},
      {"the result's name", 145.0f, 195.0f,
       [](BattleHud& hud) -> HudPart* {
         HudResultData shown = {};
         shown.won = 1;
         hud.GetResultPart()->Show(&shown);
         return hud.GetResultPart();
       }},
  };
  const uint32_t background = 0xFF203040u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleHud hud;
    hud.Load(&data.setup);
    RoundStartInfo info = {};
    info.setup = &data.setup;
    info.roundIndex = 1;
    hud.Start(&info);
    HudPart* part = c.show(hud);
    for (int frame = 0; frame < 40; ++frame) part->RunUpdate();  // past the pop-in, before the fade
    Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, background);
    part->RunRender(core);
    Play();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    hud.Stop();
    hud.Unload();
    // The columns of the band where anything but the background shows.
    int left = kWidth, right = -1;
    const int top = static_cast<int>(c.top * kHeight / 720.0f), bottom = static_cast<int>(c.bottom * kHeight / 720.0f);
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        if ((At(pixels, x, y) & 0xFFFFFFu) == (background & 0xFFFFFFu)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(right, left) << "nothing shows in the band";
    EXPECT_NEAR((left + right) / 2.0f, kWidth / 2.0f, 3.0f) << left << " .. " << right;
  }
}

}  // namespace

// The pause menu as a player opens it mid-fight and moves the cursor down once, onto RESTART:
// the dim sheet over the battle, the menu's panel, and on it the four choices, each readable
// (grey) and the one under the cursor lit (white and gold), drawn in the 1280 x 720 design space
// of the 640 x 480 display and written as hud-pause.png.
TEST_F(HudSnapshotTest, ThePauseMenusChoicesReadOnItsPanelWithTheCursorsOneLit) {
  struct DownOnce : HudPauseInput {
    int32_t frame = 0;
    uint32_t Pressed() override { return 0; }
    uint32_t Repeated() override { return ++frame == 3 ? 0x2u : 0u; }
  } input;
  HudData data;
  ASSERT_NO_FATAL_FAILURE(LoadShadersAndHud(data));
  ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);

  BattleHud hud;
  hud.Load(&data.setup);
  RoundStartInfo info = {};
  info.setup = &data.setup;
  hud.Start(&info);
  HudPausePart* pause = hud.GetPause();
  pause->Open(&input, 0);
  for (int frame = 0; frame < 10; ++frame) pause->RunUpdate();
  ASSERT_EQ(pause->GetCursor(), 1);
  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF808890u);
  pause->RunRender(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  SavePicture("hud-pause.png", pixels);
  hud.Stop();
  hud.Unload();

  // Each choice's row (design x 500..800, 40 high around y 320 + 56 i): letters at least mid
  // grey stand out of the panel's dark blue; only the cursor's row has white and gold ones.
  const auto grey = [](uint32_t p) { return ((p >> 8) & 0xFF) >= 0x70; };
  const auto lit = [](uint32_t p) { return ((p >> 16) & 0xFF) >= 0xE0 && ((p >> 8) & 0xFF) >= 0xC0; };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    int readable = 0, bright = 0;
    const int top = (300 + 56 * i) * 2 / 3, bottom = (340 + 56 * i) * 2 / 3;
    for (int y = top; y < bottom; ++y) {
      for (int x = 500 / 2; x < 800 / 2; ++x) {
        readable += grey(At(pixels, x, y)) ? 1 : 0;
        bright += lit(At(pixels, x, y)) ? 1 : 0;
      }
    }
    EXPECT_GT(readable, 20);
    if (i == 1) {
      EXPECT_GT(bright, 40);
    } else {
      EXPECT_LT(bright, 5);
    }
  }
}
