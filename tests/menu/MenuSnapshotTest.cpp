// The character select on the real GL device: the sample content hosted as a scene hosts it,
// both players' cursors moved and the second side decided with its card plate shown, drawn in the 960 x 720 design space
// of a 640 x 480 display, read back and compared with a kept image within a tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderSetup.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpritePackage.h"
#include "menu/CharaSelectScreen.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSystem.h"
#include "platform/image/ImageDecoder.h"
#include "scene/PlayerSetup.h"
#include "tests/graphics/gl/FixturePicture.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/menu/TestPads.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

const char kFixture[] = "tests/menu/fixtures/chara-select.png";

class MenuSnapshotTest : public GlGraphicsTest {};

TEST_F(MenuSnapshotTest, TheCharacterSelectShowsTheGridBothCursorsAndThePortraits) {
  MenuData data;
  datagen::DataTree tree = data.root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();

  // VORLAX_MENU_WIDE set: the 1280 x 720 design squeezed onto the display, to look at the whole
  // wide layout.
  const char* wide = std::getenv("VORLAX_MENU_WIDE");
  ScreenRect design = wide != nullptr ? ScreenRect{1280.0f, 720.0f, 1.0f, 0.75f} : ScreenRect{960.0f, 720.0f, 0.75f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);

  PlayerSetup players[2];
  SelectSetupBlock setup;
  setup.flags = kSelectColour | kSelectCountdown | kSelectVersus;
  players[0].character = 0;
  players[1].character = 3;
  // 2P holds a card: its plate shows once it decides.
  std::memcpy(players[1].cardId, "4000123412341234", 16);
  std::memcpy(players[1].playerName, u"KAEDE", 12);
  players[1].playerClass = 4;
  players[1].cardWins = 57;
  players[1].cardLosses = 21;
  players[1].battlePoints = 48210;
  players[1].playerPoints = 1350;
  players[1].cardValue1 = 37;
  players[1].recordDisplay = 1;
  for (int side = 0; side < 2; ++side) {
    setup.sides[side].padIndex = side;
    setup.sides[side].player = &players[side];
  }
  MenuSystem::Instance()->CreateTaskGroups(0);
  CharaSelectScreen* screen = new CharaSelectScreen(setup);
  ASSERT_TRUE(MenuData::WaitFor([&] {
    if (screen->IsReady() && !screen->IsStarted()) screen->Start();
    return screen->IsMenuActive();
  }));
  MenuSystem::Instance()->AddSystemTasks();
  screen->CreateTasks();
  ScriptedPad pads[2];
  for (int side = 0; side < 2; ++side) screen->GetSlot(side).SetInput(&pads[side]);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) MenuSystem::Instance()->RunUpdate();
  };
  auto press = [&](int side, uint32_t bits) {
    pads[side].pressed = bits;
    frames(1);
    pads[side].pressed = 0;
  };
  frames(70);
  press(0, 4);   // 1P: left to character 2
  press(1, 2);   // 2P: down to character 11
  frames(3);
  press(1, 8);   // 2P: right to character 10
  frames(20);
  press(1, 0x100);  // 2P decides in the second colour; 1P is still choosing
  frames(30);

  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF000000u);
  screen->Render(core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
  std::ofstream(wide != nullptr ? "menu-chara-select-wide.png" : "menu-chara-select.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  screen->DestroyTasks();
  MenuSystem::Instance()->ReleaseSystemTasks();
  screen->Release();
  MenuSystem::Instance()->DestroyTaskGroups();
  if (wide != nullptr) return;

  EXPECT_TRUE(MatchesFixturePicture(pixels, kWidth, kFixture, 24, 0.985));
}

}  // namespace

namespace {

// The mode-select layout as its screen arranges it: items at (280, 215 + 75 j) in their states,
// the cursor on the second item, its description, the countdown and the event panel.
TEST_F(MenuSnapshotTest, TheModeSelectLayoutReadsAsAMenu) {
  MenuData data;
  datagen::DataTree tree = data.root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};
  SpriteManager::Instance().SetScreenRect(&design);
  MenuLayout layout(kMenuSlotModeSelect);
  MenuLayout event(kMenuSlotEvent);
  ASSERT_TRUE(MenuData::WaitFor([&] { return layout.IsLoaded() && event.IsLoaded(); }));
  layout.Acquire();
  event.Acquire();
  SpriteList* list = SpriteList::Create();
  std::vector<LayoutNode*> nodes;
  auto add = [&](LayoutNode* node, uint32_t mask) {
    ASSERT_NE(node, nullptr);
    node->Reset();
    list->Add(node, mask, 0, 0.0f);
    nodes.push_back(node);
  };
  for (const char* name : {"fadein", "framein_titile", "timer", "framein_textarea", "event_frame", "event_limit",
                           "event_year", "event_month", "event_day", "event_rule"}) {
    add(layout.GetNodeByName(name), 1);
  }
  for (const char* name : {"title", "cond", "pay", "text"}) add(event.GetNodeByName(name), 2);
  std::vector<LayoutNode*> items;
  for (int j = 0; j < 4; ++j) {
    LayoutNode* item = layout.GetNthNodeNamed("mode_menu", j);
    ASSERT_NE(item, nullptr);
    items.push_back(item);
    LayoutNode* state = item->GetChild(j == 1 ? 2 : 1);
    state->Reset();
    state->AddFlags(kNodeOwnTransform);
    state->GetTransform().x = 280.0f;
    state->GetTransform().y = 215.0f + 75.0f * j;
    list->Add(state, 4, 0, 0.0f);
  }
  LayoutNode* cursor = layout.GetNodeByName("cursol");
  ASSERT_NE(cursor, nullptr);
  add(cursor, 8);
  cursor->AddFlags(kNodeOwnTransform);
  cursor->GetTransform().x = 280.0f;
  cursor->GetTransform().y = 290.0f;
  add(layout.GetNthNodeNamed("mode_text", 1), 16);
  for (int i = 0; i < 30; ++i) {
    list->Update(0xFFFFFFFFu, kMatchAny);
    LayoutSetNumber(nodes[2], 29, 1, 2, false);
  }
  Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, 0xFF000000u);
  list->Draw(core, 0xFFFFFFFFu, kMatchAny, kSortDepthDescending);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
  std::ofstream("menu-mode-select-wide.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  list->Release();
  for (LayoutNode* node : nodes) node->Release();
  for (LayoutNode* item : items) item->Release();
  // The second item's plate is lit (green) under the cursor; the background stays dark red.
  const uint32_t lit = At(pixels, 260, (290 + 30) * 480 / 720);
  EXPECT_GT((lit >> 8) & 0xFF, 0x60u) << std::hex << lit;
  const uint32_t back = At(pixels, 30, 470);
  EXPECT_LT(back & 0xFF, 0x40u) << std::hex << back;
}

}  // namespace
