// The versus screen over the sample menu content, hosted as a loading scene hosts it: its 462
// frames, the stage and trial panels, the plates of card players only, and a GL view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/shader/ShaderSetup.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSystem.h"
#include "menu/UserPlate.h"
#include "menu/VersusScreen.h"
#include "scene/ArcadeRoute.h"
#include "scene/PlayerSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/support/SpriteInk.h"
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

// ---- what a player sees ----

// A part of the picture that a player reads or looks at, and the screen box of what it shows.
struct Part {
  std::string name;
  ScreenBox box;
};

// Parts that are meant to lie on each other: a portrait under its name plate and under the
// guild plate over its empty top, the map on the trial's panel with the trial's words.
bool MayLieOnEachOther(const std::string& a, const std::string& b) {
  static const char* const kPairs[][2] = {
      {"portrait 1P", "name plate 1P"}, {"portrait 2P", "name plate 2P"}, {"portrait 1P", "guild 1P"},
      {"portrait 2P", "guild 2P"},      {"trial panel", "map"},           {"trial panel", "trial number"},
      {"trial panel", "time left"},
  };
  for (const auto& pair : kPairs) {
    if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0])) return true;
  }
  return false;
}

ScreenBox InkOfNodes(std::initializer_list<const LayoutNode*> nodes) {
  ScreenBox box;
  for (const LayoutNode* node : nodes) box.Add(SubtreeInkBox(node));
  return box;
}

// What the versus screen shows of each side and of the middle, once the entrances are over.
std::vector<Part> PartsOf(VersusScreen& screen) {
  std::vector<Part> parts;
  auto add = [&](const std::string& name, const ScreenBox& box) {
    if (!box.Empty()) parts.push_back({name, box});
  };
  add("VS", SpriteInkBox(*screen.GetNode(VersusScreen::kSpray)->GetSprite()));
  for (int32_t side = 0; side < 2; ++side) {
    const std::string tag = side == 0 ? " 1P" : " 2P";
    VersusSide& v = screen.GetSide(side);
    add("portrait" + tag, SubtreeInkBox(v.portrait.GetPicture()));
    add("name plate" + tag, SubtreeInkBox(v.portrait.GetName()));
    if (v.plate.GetState() != 0) continue;
    auto listed = [&](int32_t first, int32_t last) {
      ScreenBox box;
      for (int32_t i = first; i <= last; ++i) {
        const LayoutNode* node = v.plate.GetNode(i);
        if (node != nullptr && screen.GetList()->Contains(node)) box.Add(SubtreeInkBox(node));
      }
      return box;
    };
    add("card title" + tag, listed(kPlateFrameTop, kPlateTitle));
    add("guild" + tag, listed(kPlateGuildFrame, kPlateGuildFlag));
    add("card record" + tag, listed(kPlateFrameUnder, kPlateCardRest));
  }
  add("map", InkOfNodes({screen.GetNode(VersusScreen::kStageMap), screen.GetNode(VersusScreen::kStagePoint)}));
  if (LayoutNode* trial = screen.GetNode(VersusScreen::kTrialInfo)) {
    add("trial panel", SpriteInkBox(*trial->GetSprite()));
    add("trial number", SubtreeInkBox(trial->FindDescendant("trial_stage_num")));
    add("time left", InkOfNodes({trial->FindChild("trial_label"), trial->FindChild("trial_timeleft")}));
  } else {
    LayoutNode* info = screen.GetNode(VersusScreen::kStageInfo);
    add("stage name", SubtreeInkBox(screen.GetNode(VersusScreen::kStageFrame)));
    add("stage number", SubtreeInkBox(info->FindChild("stage_frame")));
    add("battle kind", SubtreeInkBox(info->FindChild("stage_type")));
  }
  return parts;
}

// The event's panel as the versus screen lists it: its frame from the screen's layout and the
// event's three strips from the event layout (their picture is the downloaded event's; here
// their quads stand for it).
class EventPanelNodes {
 public:
  EventPanelNodes() : screenLayout_(kMenuSlotCharaSelect), eventLayout_(kMenuSlotEvent) {
    EXPECT_TRUE(MenuData::WaitFor([&] { return screenLayout_.IsLoaded() && eventLayout_.IsLoaded(); }));
    screenLayout_.Acquire();
    eventLayout_.Acquire();
    list_ = SpriteList::Create();
    nodes_.push_back(screenLayout_.GetNodeByName("event_info"));
    for (const char* name : {"vs_title", "vs_cond", "vs_pay"}) nodes_.push_back(eventLayout_.GetNodeByName(name));
    for (LayoutNode* node : nodes_) {
      EXPECT_NE(node, nullptr);
      if (node == nullptr) continue;
      node->Reset();
      list_->Add(node, 32, 0, 0.0f);
    }
  }
  ~EventPanelNodes() {
    list_->Release();
    for (LayoutNode* node : nodes_) {
      if (node != nullptr) node->Release();
    }
    screenLayout_.Unacquire();
    eventLayout_.Unacquire();
  }
  void Update() { list_->Update(0xFFFFFFFFu, kMatchAny); }
  ScreenBox Box() const {
    ScreenBox box;
    for (const LayoutNode* node : nodes_) {
      if (node != nullptr) box.Add(SpriteQuadBox(*node->GetSprite()));
    }
    return box;
  }

 private:
  MenuLayout screenLayout_;
  MenuLayout eventLayout_;
  SpriteList* list_ = nullptr;
  std::vector<LayoutNode*> nodes_;
};

// Every mode's versus screen on a 16:9 and on a 4:3 display (where the right-anchored side is
// moved in by 320 and the middle by 160): each part stands on the screen, and apart from every
// other part except those meant to lie on each other. So the VS stays in sight (the portraits
// are drawn over it), the event's panel leaves the portraits free, a card player's record
// leaves the name plate and the battle's captions free, and the trial's words leave the map and
// the name plates free.
TEST_F(VersusScreenTest, EveryModesPartsStandApartOnBothDisplays) {
  const struct {
    const char* mode;
    uint32_t flags;
    int32_t secondKind;
    bool event;
  } modes[] = {
      {"arcade, 1P with a card", 0x1, 2, false},
      {"challenger, both with cards", 0x1 | 0x4, 0, false},
      {"trial, 1P with a card", 0x1 | kVersusTrialPanel, 2, false},
      {"event, 1P with a card", 0x1, 2, true},
  };
  const struct {
    uint32_t width, height;
  } displays[] = {{1280, 720}, {640, 480}};
  for (const auto& display : displays) {
    SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
    ScreenRect screenRect;
    SpriteManager::Instance().GetScreenRect(&screenRect);
    const ScreenBox picture{0.0f, 0.0f, screenRect.width, screenRect.height};
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(mode.mode) + " on a " + std::to_string(display.width) + " x " +
                   std::to_string(display.height) + " display");
      VersusSetupBlock setup = Setup(mode.flags, mode.secondKind);
      setup.trialTimeLeft = 180 << 16;
      VersusScreen* screen = Host(setup);
      std::unique_ptr<EventPanelNodes> event(mode.event ? new EventPanelNodes() : nullptr);
      for (int i = 0; i < 60; ++i) {
        MenuSystem::Instance()->RunUpdate();
        if (event) event->Update();
      }
      std::vector<Part> parts = PartsOf(*screen);
      if (event) parts.push_back({"event panel", event->Box()});
      for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(parts[i].box.Inside(picture)) << parts[i].name << " " << parts[i].box.Describe();
        for (size_t j = i + 1; j < parts.size(); ++j) {
          if (MayLieOnEachOther(parts[i].name, parts[j].name)) continue;
          EXPECT_FALSE(parts[i].box.Overlaps(parts[j].box)) << parts[i].name << " " << parts[i].box.Describe()
                                                            << " and " << parts[j].name << " "
                                                            << parts[j].box.Describe();
        }
      }
      event.reset();
      Unhost(screen);
    }
  }
  SpriteManager::Instance().SetScreenRect(nullptr);
}

// The stage panel's captions stand centred on the map: the stage's name over it, its number and
// the kind of battle under it, for every stage and kind, and the trial's battle number too (to
// a few pixels: a letter's ink need not lie in the middle of its advance).
TEST_F(VersusScreenTest, TheCaptionsStandCentredOnTheMap) {
  MenuLayout layout(kMenuSlotCharaSelect);
  ASSERT_TRUE(MenuData::WaitFor([&] { return layout.IsLoaded(); }));
  layout.Acquire();
  SpriteList* list = SpriteList::Create();
  std::vector<LayoutNode*> nodes;
  auto show = [&](LayoutNode* node) {
    EXPECT_NE(node, nullptr);
    if (node == nullptr) return node;
    node->Reset();
    list->Add(node, 1, 0, 0.0f);
    nodes.push_back(node);
    return node;
  };
  LayoutNode* map = show(layout.GetNodeByName("stage_map"));
  std::vector<LayoutNode*> names;
  for (int stage = 0; stage < 22; ++stage) names.push_back(show(layout.GetNthNodeNamed("stage_frame_enter", stage)));
  LayoutNode* info = show(layout.GetNodeByName("stage_info"));
  LayoutNode* trial = show(layout.GetNodeByName("trial_info"));
  ASSERT_TRUE(map != nullptr && info != nullptr && trial != nullptr);
  for (int i = 0; i < 40; ++i) list->Update(0xFFFFFFFFu, kMatchAny);
  const float centre = SpriteInkBox(*map->GetSprite()).CentreX();
  EXPECT_NEAR(centre, 640.0f, 1.0f);
  for (int stage = 0; stage < 22; ++stage) {
    EXPECT_NEAR(SubtreeInkBox(names[stage]).CentreX(), centre, 4.0f) << "the name of stage " << stage;
  }
  const struct {
    LayoutNode* node;
    int frames;
    const char* what;
  } captions[] = {{info->FindChild("stage_frame"), 22, "STAGE n"},
                  {info->FindChild("stage_type"), 4, "the kind of battle"},
                  {trial->FindDescendant("trial_stage_num"), 12, "the trial's battle"}};
  for (const auto& caption : captions) {
    ASSERT_NE(caption.node, nullptr) << caption.what;
    for (int frame = 0; frame < caption.frames; ++frame) {
      caption.node->SetFrameInt(frame);
      list->Update(0xFFFFFFFFu, kMatchAny);
      EXPECT_NEAR(SpriteInkBox(*caption.node->GetSprite()).CentreX(), centre, 4.0f) << caption.what << ", frame " << frame;
    }
  }
  list->Release();
  for (LayoutNode* node : nodes) node->Release();
  layout.Unacquire();
}

// The trial's battles are counted from 1: the first battle (route index 0) reads as the number
// whose tenth battle (index 9) reads with a 0 after it, "TRIAL 1" and "TRIAL 10". Frame 9's
// letters begin with all of frame 0's, save the last columns where the 0 joins on.
TEST_F(VersusScreenTest, TheTrialsBattlesAreCountedFromOne) {
  MenuLayout layout(kMenuSlotCharaSelect);
  ASSERT_TRUE(MenuData::WaitFor([&] { return layout.IsLoaded(); }));
  layout.Acquire();
  LayoutNode* trial = layout.GetNodeByName("trial_info");
  ASSERT_NE(trial, nullptr);
  LayoutNode* number = trial->FindDescendant("trial_stage_num");
  ASSERT_NE(number, nullptr);
  trial->Reset();
  // The letters of one frame, cut to their ink.
  struct Letters {
    int width = 0, height = 0;
    std::vector<bool> ink;
    bool At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
  };
  auto letters = [&](int frame) {
    number->SetFrameInt(frame);
    trial->Update();
    const SpriteTexels texels = TexelsOf(*number->GetSprite());
    EXPECT_TRUE(texels.known);
    int left = texels.width, right = -1, top = texels.height, bottom = -1;
    for (int y = 0; y < texels.height; ++y) {
      for (int x = 0; x < texels.width; ++x) {
        if (!texels.Ink(x, y, 24)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    Letters out;
    if (right < left) return out;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) out.ink.push_back(texels.Ink(x, y, 24));
    }
    return out;
  };
  const Letters first = letters(0), tenth = letters(9);
  ASSERT_GT(first.width, 20);
  ASSERT_GT(tenth.width, first.width);
  // The letters' tops may lie a row apart (a 0 can stand a pixel taller than a 1): the best of
  // the three row offsets counts.
  int fewest = first.width * first.height;
  for (int dy = -1; dy <= 1; ++dy) {
    int differing = 0;
    for (int y = 0; y < first.height; ++y) {
      const int ty = y + dy;
      for (int x = 0; x < first.width - 3; ++x) {
        const bool other = ty >= 0 && ty < tenth.height && tenth.At(x, ty);
        differing += first.At(x, y) != other ? 1 : 0;
      }
    }
    fewest = std::min(fewest, differing);
  }
  EXPECT_EQ(fewest, 0) << "frame 9 does not read as frame 0 with a 0 after it";
  trial->Release();
  layout.Unacquire();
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
