// The HUD parts over the sample HUD data on the recording device, each driven through the
// operations the round flow and the judge call: which nodes each shows or hides, and on which
// frames. Expected frames and offsets are worked out from the parts' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/hud/BattleHud.h"
#include "battle/hud/HudAnnouncePart.h"
#include "battle/hud/HudCockpitPart.h"
#include "battle/hud/HudContinuePart.h"
#include "battle/hud/HudIconPart.h"
#include "battle/hud/HudLayout.h"
#include "battle/hud/HudMessagePart.h"
#include "battle/hud/HudPausePart.h"
#include "battle/hud/HudResultPart.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/TextureList.h"
#include "tests/battle/hud/HudDataFixture.h"
#include "tests/support/SpriteInk.h"

namespace {

class HudPartsTest : public DeviceTest {
 protected:
  void SetUp() override { ASSERT_TRUE(data.Load()); }
  void TearDown() override {
    if (hud != nullptr) {
      hud->Stop();
      hud->Unload();
      delete hud;
    }
  }
  void Begin(int32_t roundIndex = 1) {
    hud = new BattleHud();
    hud->Load(&data.setup);
    info.setup = &data.setup;
    info.roundIndex = roundIndex;
    hud->Start(&info);
  }
  void Frames(HudPart* part, int n) {
    for (int i = 0; i < n; ++i) part->RunUpdate();
  }
  // The names of the listed nodes, in list order.
  static std::string Listed(const HudPart* part, uint32_t mask = 0, int32_t match = kMatchAll) {
    std::string names;
    part->GetList()->ForEachSelected(mask, match, [&](LayoutNode* node) {
      if (!names.empty()) names += ' ';
      names += node->GetName();
    });
    return names;
  }
  // The screen box of a node's quad as its last update left it (1280 x 720 screen).
  struct Box {
    float left, top, right, bottom;
  };
  static Box QuadBox(const LayoutNode* node) {
    const SpriteVertex* quad = node->GetSprite()->GetQuad();
    Box box = {quad[0].x, quad[0].y, quad[0].x, quad[0].y};
    for (int i = 1; i < 4; ++i) {
      box.left = std::min(box.left, quad[i].x);
      box.right = std::max(box.right, quad[i].x);
      box.top = std::min(box.top, quad[i].y);
      box.bottom = std::max(box.bottom, quad[i].y);
    }
    return box;
  }
  static LayoutNode* ListedNamed(const HudPart* part, const std::string& name) {
    LayoutNode* found = nullptr;
    part->GetList()->ForEachSelected(0, kMatchAll, [&](LayoutNode* node) {
      if (name == node->GetName()) found = node;
    });
    return found;
  }
  static const char* NameOf(const LayoutNode* node) {
    return node != nullptr && node->GetName() != nullptr ? node->GetName() : "";
  }
  static int32_t FrameOf(const LayoutNode* node) {
    return node->GetSprite() != nullptr ? node->GetSprite()->GetTrack(kTrackTexture).frame >> 16 : -1;
  }

  HudData data;
  BattleHud* hud = nullptr;
  RoundStartInfo info = {};
};

TEST_F(HudPartsTest, SlotsAndPlayerNodesAndSharedTextureLists) {
  EXPECT_EQ(HudResourceTable::GetCharacterSlot(0), 9);
  EXPECT_EQ(HudResourceTable::GetCharacterSlot(27), 9);
  EXPECT_EQ(HudResourceTable::GetCharacterSlot(3), 12);
  EXPECT_EQ(HudResourceTable::GetSystemSlot(7), 0);
  EXPECT_EQ(HudResourceTable::GetPlayerSlot(1), 8);
  EXPECT_EQ(HudResourceTable::VariantOfRegion(4), 5);
  EXPECT_EQ(HudResourceTable::VariantOfRegion(2), 1);
  char layout[128], texture[128];
  HudResourceTable::SlotFiles(17, 0, layout, texture, sizeof layout);
  EXPECT_STREQ(texture, "Battle\\Hud\\JPN\\Chara\\F08.tex.emz");
  HudResourceTable::SlotFiles(0, 1, layout, texture, sizeof layout);
  EXPECT_STREQ(layout, "Battle\\Hud\\CMN\\cockpit.ems.emz");
  EXPECT_STREQ(texture, "Battle\\Hud\\ENG\\cockpit.tex.emz");

  HudLayout* first = new HudLayout(kHudSlotCockpit, nullptr);
  HudLayout* second = new HudLayout(kHudSlotCockpit, nullptr);
  EXPECT_EQ(first->GetTextureList(), second->GetTextureList());
  EXPECT_EQ(HudLayout::SharedReferences(kHudSlotCockpit), 2);
  EXPECT_GT(first->GetTextureList()->Count(), 0);
  LayoutNode* vital = first->CreatePlayerNode("vital", 1);
  ASSERT_NE(vital, nullptr);
  EXPECT_STREQ(vital->GetName(), "p2");
  EXPECT_EQ(first->CreatePlayerNode("vital", 2), nullptr);
  EXPECT_EQ(first->CreatePlayerNode("nothing", 0), nullptr);
  vital->Release();
  delete first;
  EXPECT_EQ(HudLayout::SharedReferences(kHudSlotCockpit), 1);
  EXPECT_GT(second->GetTextureList()->Count(), 0);
  delete second;
  EXPECT_EQ(HudLayout::SharedReferences(kHudSlotCockpit), 0);
}

TEST_F(HudPartsTest, SetVisiblePartsTouchesOnlyThePartsNamed) {
  Begin();
  hud->SetVisibleParts(0x5, 0);
  EXPECT_EQ(hud->GetVisibleParts(), 0x5u);
  EXPECT_EQ(hud->GetCockpitPart()->GetVisible(), 0u);
  EXPECT_EQ(hud->GetAnnouncePart()->GetVisible(), 0u);
  EXPECT_EQ(hud->GetMessagePart()->GetVisible(), kHudAllBits);
  EXPECT_EQ(hud->GetIconPart()->GetVisible(), kHudAllBits);
}

TEST_F(HudPartsTest, AnnouncementsPlayOneAfterAnother) {
  Begin(3);
  HudAnnouncePart* part = hud->GetAnnouncePart();
  part->Queue(kAnnounceRound);
  part->Queue(kAnnounceFight);
  part->Queue(kAnnounceKo);
  part->Queue(40);
  part->RunUpdate();
  EXPECT_EQ(Listed(part), "round round_number");
  EXPECT_EQ(FrameOf(part->GetNode(0) == nullptr ? nullptr : part->GetNode(0)) >= 0, true);
  // The round number's first child shows frame 3.
  int frames = 1;
  while (Listed(part) == "round round_number" && frames < 200) {
    part->RunUpdate();
    ++frames;
  }
  EXPECT_EQ(Listed(part), "");
  part->RunUpdate();
  EXPECT_EQ(Listed(part), "fight");
  while (Listed(part) == "fight" && frames < 400) {
    part->RunUpdate();
    ++frames;
  }
  part->RunUpdate();
  EXPECT_EQ(Listed(part), "ko");
  EXPECT_TRUE(part->IsBusy());
  part->Clear();
  EXPECT_FALSE(part->IsBusy());
  part->Queue(40);
  part->RunUpdate();
  EXPECT_EQ(Listed(part), "");
  EXPECT_FALSE(part->IsBusy());
  for (int i = 0; i < 20; ++i) part->Queue(i % 12);
  EXPECT_EQ(part->QueuedCount(), 20);
  EXPECT_EQ(part->QueueCapacity(), 32);
}

TEST_F(HudPartsTest, TheRoundCallShowsTheRoundNumberAsItsFrame) {
  Begin(3);
  HudAnnouncePart* part = hud->GetAnnouncePart();
  part->SetRoundNumber(3);
  part->Queue(kAnnounceRound);
  part->RunUpdate();
  LayoutNode* number = nullptr;
  part->GetList()->ForEachSelected(0, kMatchAll, [&](LayoutNode* node) {
    if (std::string(node->GetName()) == "round_number") number = node;
  });
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetChild(0)->GetSprite()->GetTrack(kTrackTexture).frame, 3 << 16);
}

// The round call reads "ROUND 1", "ROUND 2", ... as one line: the number on the word's line a
// narrow gap after it, and what a player sees of the two (their ink, not the clear canvas around
// the letters) centred on the picture as the other calls are. Each display's picture is its
// sprite screen scaled to the display: 1280 x 720 on the wide one, and on the 4:3 one the design
// space of 960 x 720 shown at 640 x 480, whose middle is x 320.
TEST_F(HudPartsTest, TheRoundCallStandsCentredOnEitherDisplay) {
  // The line is centred by its letters' cells, as every call is. A digit's ink fills its cell but
  // for the narrow 1, whose ink stops about a quarter of its 48-pixel cell short of the cell's
  // right edge: the ink of "ROUND 1" then ends 12 pixels early and its middle lies 6 to the left.
  constexpr float kInkSlack = 8.0f;  // in sprite-screen pixels
  const struct {
    uint32_t width, height;
    float middle;  // of the picture, in its pixels
  } displays[] = {{1280, 720, 640.0f}, {640, 480, 320.0f}};
  for (const auto& display : displays) {
    SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
    ScreenRect rect;
    SpriteManager::Instance().GetScreenRect(&rect);
    const float toPicture = static_cast<float>(display.width) / rect.width;
    for (int32_t roundIndex = 0; roundIndex < 7; ++roundIndex) {  // ROUND 1 to 7, a match's most
      SCOPED_TRACE(std::to_string(display.width) + " x " + std::to_string(display.height) + ", ROUND " +
                   std::to_string(roundIndex + 1));
      Begin();
      HudAnnouncePart* part = hud->GetAnnouncePart();
      part->SetRoundNumber(roundIndex);
      part->Queue(kAnnounceRound);
      Frames(part, 12);  // the pop-in has settled at its own size
      LayoutNode* word = ListedNamed(part, "round");
      LayoutNode* number = ListedNamed(part, "round_number");
      ASSERT_NE(word, nullptr);
      ASSERT_NE(number, nullptr);
      const ScreenBox w = SubtreeInkBox(word);
      const ScreenBox n = SubtreeInkBox(number);
      ASSERT_FALSE(w.Empty());
      ASSERT_FALSE(n.Empty());
      // A narrow gap, less than a letter of the 96-pixel call, parts the word from the number.
      EXPECT_GT(n.left, w.right) << w.Describe() << " " << n.Describe();
      EXPECT_LT(n.left - w.right, 40.0f) << w.Describe() << " " << n.Describe();
      EXPECT_NEAR(w.CentreY(), n.CentreY(), 4.0f) << w.Describe() << " " << n.Describe();
      ScreenBox line = w;
      line.Add(n);
      EXPECT_NEAR(line.CentreX() * toPicture, display.middle, kInkSlack * toPicture)
          << "ink " << line.Describe() << " on a sprite screen " << rect.width << " wide";
      hud->Stop();
      hud->Unload();
      delete hud;
      hud = nullptr;
    }
  }
  SpriteManager::Instance().SetScreenRect(nullptr);
}

TEST_F(HudPartsTest, TheSkipPromptStandsClearOfTheNetworkIcons) {
  Begin();
  HudIconPart* part = hud->GetIconPart();
  part->ShowSkip();
  part->RunUpdate();
  const Box prompt = QuadBox(part->GetSkipNode());
  // The arcade overlay draws two 32-pixel network cells side by side from 26 pixels left of the
  // screen's middle, 30 pixels above its bottom edge.
  const Box icons = {640.0f - 26.0f, 720.0f - 30.0f, 640.0f - 2.0f + 32.0f, 720.0f + 2.0f};
  EXPECT_LT(prompt.bottom, icons.top) << prompt.top << " " << prompt.bottom;
  EXPECT_NEAR((prompt.left + prompt.right) / 2.0f, 640.0f, 1.0f);
  EXPECT_GT(prompt.top, 600.0f);  // still at the bottom of the screen
}

TEST_F(HudPartsTest, TheSkipPromptStandsBelowTheResultsMessageBox) {
  Begin();
  HudResultPart* result = hud->GetResultPart();
  HudResultData shown = {};
  shown.commentFlag = 1;  // the comment shows in its message box
  result->Show(&shown);
  result->RunUpdate();
  LayoutNode* frame = ListedNamed(result, "text_frame");
  ASSERT_NE(frame, nullptr);
  HudIconPart* icons = hud->GetIconPart();
  icons->ShowSkip();
  icons->RunUpdate();
  const Box box = QuadBox(frame);
  const Box prompt = QuadBox(icons->GetSkipNode());
  EXPECT_GT(prompt.top, box.bottom) << prompt.top << " " << box.bottom;
}

// The skip prompt shows after a round over the cockpit's bottom row (both super-combo gauges with
// their MAX, both revenge gauges with their word): on a 16:9 display, and on a 4:3 one, where the
// right-anchored half of the cockpit closes in on the middle of a narrower screen, the prompt
// covers none of it and stays on the screen.
TEST_F(HudPartsTest, TheSkipPromptLeavesTheCockpitFreeOnEitherDisplay) {
  const struct {
    uint32_t width, height;
  } displays[] = {{1280, 720}, {640, 480}};
  for (const auto& display : displays) {
    SCOPED_TRACE(std::to_string(display.width) + " x " + std::to_string(display.height));
    SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
    ScreenRect screen;
    SpriteManager::Instance().GetScreenRect(&screen);
    Begin();
    HudCockpitPart* cockpit = hud->GetCockpitPart();
    for (int32_t p = 0; p < 2; ++p) {
      cockpit->SetGauge(p, kHudGaugeRevenge, 1.0f);
      cockpit->SetGauge(p, kHudGaugeSuper, 1.0f);
    }
    Frames(cockpit, 120);
    ASSERT_TRUE(IsListed(cockpit, cockpit->GetPanel(1)->revengeMax));
    ASSERT_TRUE(IsListed(cockpit, cockpit->GetPanel(1)->scLoop));  // the MAX that stays
    HudIconPart* icons = hud->GetIconPart();
    icons->ShowSkip();
    icons->RunUpdate();
    const ScreenBox prompt = SpriteInkBox(*icons->GetSkipNode()->GetSprite());
    ASSERT_FALSE(prompt.Empty());
    EXPECT_TRUE(prompt.Inside(ScreenBox{0.0f, 0.0f, screen.width, screen.height})) << prompt.Describe();
    cockpit->GetList()->ForEachSelected(0, kMatchAll, [&](LayoutNode* node) {
      const ScreenBox part = SubtreeInkBox(node);
      EXPECT_FALSE(part.Overlaps(prompt)) << NameOf(node) << " " << part.Describe() << " under the prompt "
                                          << prompt.Describe();
    });
    hud->Stop();
    hud->Unload();
    delete hud;
    hud = nullptr;
  }
  SpriteManager::Instance().SetScreenRect(nullptr);
}

// In an event battle each side's counter reads "current / target" in its box: the slash stands on
// the numbers' line between them, touching neither, and all of it inside the box.
TEST_F(HudPartsTest, TheEventCountersSlashStandsOnItsNumbersInsideTheirBox) {
  data.setup.battleMode = 3;
  for (int p = 0; p < 2; ++p) {
    data.setup.players[p].playerKind = 0;
    const int32_t condition[3] = {7, 2, 2};
    for (int i = 0; i < 3; ++i) data.setup.players[p].statisticCondition[i] = condition[i];
  }
  Begin();
  HudCockpitPart* part = hud->GetCockpitPart();
  part->RunUpdate();
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const HudCockpitPanel* panel = part->GetPanel(p);
    ASSERT_TRUE(IsListed(part, panel->eventFrame));
    const ScreenBox box = SpriteQuadBox(*panel->eventFrame->GetSprite());
    const ScreenBox slash = SpriteInkBox(*panel->eventMax->GetSprite());
    ScreenBox current, target;
    for (int32_t d = 0; d < 2; ++d) {
      current.Add(SpriteInkBox(*panel->eventCounterNode->GetChild(d)->GetSprite()));
      target.Add(SpriteInkBox(*panel->eventMax->GetChild(d)->GetSprite()));
    }
    ScreenBox numbers = current;
    numbers.Add(target);
    ASSERT_FALSE(slash.Empty());
    EXPECT_TRUE(slash.Inside(box)) << "slash " << slash.Describe() << ", box " << box.Describe();
    EXPECT_TRUE(numbers.Inside(box)) << "numbers " << numbers.Describe() << ", box " << box.Describe();
    EXPECT_GT(slash.left, current.right) << "slash " << slash.Describe() << ", current " << current.Describe();
    EXPECT_LT(slash.right, target.left) << "slash " << slash.Describe() << ", target " << target.Describe();
    EXPECT_NEAR(slash.left - current.right, target.left - slash.right, 3.0f) << "half-way across the gap";
    EXPECT_NEAR(slash.CentreY(), numbers.CentreY(), 3.0f) << "slash " << slash.Describe() << ", numbers "
                                                          << numbers.Describe();
  }
}

TEST_F(HudPartsTest, ABonusShowsItsPointsOnOneLineBesideTheirLabel) {
  data.setup.battleMode = 0;  // against the computer: player 0's row shows points
  Begin();
  HudMessagePart* part = hud->GetMessagePart();
  part->PushBonus(0, 1, 500);
  Frames(part, 12);  // the pop-in has settled at its own size
  const HudMessageItem& item = part->GetItem(0, 1);
  ASSERT_NE(item.word, nullptr);
  ASSERT_NE(item.number, nullptr);
  const Box word = QuadBox(item.word);
  const Box label = QuadBox(item.number);
  // Three digits, units first, right to left, ending just before the label on its line.
  float right = label.left;
  for (int32_t d = 0; d < 3; ++d) {
    const LayoutNode* digit = item.number->GetChild(d);
    ASSERT_NE(digit, nullptr);
    const Box box = QuadBox(digit);
    EXPECT_LE(box.right, right + 0.5f) << d;
    EXPECT_GT(box.right, right - 30.0f) << d;
    EXPECT_NEAR((box.top + box.bottom) / 2.0f, (label.top + label.bottom) / 2.0f, 8.0f) << d;
    right = box.left;
  }
  // Both nodes of the item stand on its line: the points right under the word, not a screen
  // away.
  EXPECT_GT(label.top, word.top);
  EXPECT_LT(label.top - word.bottom, 30.0f) << word.bottom << " " << label.top;
}

// Before the result screen the judge sends the cockpit out: its upper group rides the
// "frame_out_top" carrier, its lower group (revenge, super combo) "frame_out_bottom". Once the
// carriers have run, nothing of the cockpit may be left on the 1280 x 720 screen, where it would
// lie under or over the result screen.
TEST_F(HudPartsTest, TheCockpitLeavesTheScreenWhenItFramesOut) {
  // The human's score and wins, or an event battle's counters; the computer's challenger sign.
  for (const int32_t mode : {0, 3}) {
    data.setup.battleMode = mode;
    Begin();
    HudCockpitPart* cockpit = hud->GetCockpitPart();
    Frames(cockpit, 5);
    cockpit->StartFrameOut();
    Frames(cockpit, 40);
    std::string onScreen;
    std::function<void(const LayoutNode*)> check = [&](const LayoutNode* node) {
      if ((node->GetFlags() & kNodeHidden) != 0) return;
      const Sprite* sprite = node->GetSprite();
      if (sprite != nullptr && sprite->IsVisible()) {
        const Box box = QuadBox(node);
        const bool outside = box.bottom <= 0.0f || box.top >= 720.0f || box.right <= 0.0f || box.left >= 1280.0f;
        if (!outside && box.right > box.left) {
          onScreen += std::string(" ") + node->GetName() + "@" + std::to_string(static_cast<int>(box.top));
        }
      }
      for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) check(child);
    };
    // The entries the cockpit draws: those its update and visibility masks select.
    const uint32_t drawn = cockpit->GetUpdateMask() & cockpit->GetVisible();
    cockpit->GetList()->ForEachSelected(drawn, kMatchAny, [&](LayoutNode* node) { check(node); });
    EXPECT_EQ(onScreen, "") << "battle mode " << mode;
    hud->Stop();
    hud->Unload();
    delete hud;
    hud = nullptr;
  }
}

TEST_F(HudPartsTest, TheContinueCountDown) {
  Begin();
  HudContinuePart* part = hud->GetContinuePart();
  part->Show(5);
  EXPECT_EQ(part->GetSide(), 1);
  EXPECT_EQ(part->GetCount(), 9);
  EXPECT_EQ(Listed(part), "p2 9");
  Frames(part, 20);
  part->SetCount(8, 0);
  EXPECT_EQ(Listed(part), "p2 9 8");
  part->SetCount(8, 0);
  EXPECT_EQ(Listed(part), "p2 9 8");
  Frames(part, 12);  // the 9 plays its exit from frame 70 to 80 and leaves
  EXPECT_EQ(Listed(part), "p2 8");
  part->SetCount(12, 0);
  EXPECT_EQ(part->GetCount(), 9);
  part->ShowGameOver();
  EXPECT_EQ(Listed(part), "gameover");
  part->Hide();
  EXPECT_EQ(Listed(part), "");
}

class ScriptedPad : public HudPauseInput {
 public:
  uint32_t Pressed() override { return pressed; }
  uint32_t Repeated() override { return repeated; }
  uint32_t pressed = 0, repeated = 0;
};

TEST_F(HudPartsTest, ThePauseMenuMovesDecidesHidesAndCancels) {
  Begin();
  HudPausePart* part = hud->GetPause();
  ScriptedPad pad;
  part->Open(&pad, 0);
  EXPECT_EQ(part->GetState(), kPauseOpening);
  EXPECT_EQ(Listed(part), "fade frame pause arrow continue restart select exit p1");
  part->Open(&pad, 1);  // already open: nothing changes
  EXPECT_EQ(part->GetList()->Count(), 9);
  pad.repeated = 0x1;  // up during the opening frame: no input
  part->RunUpdate();
  EXPECT_EQ(part->GetCursor(), 0);
  part->RunUpdate();  // up from continue wraps to exit
  EXPECT_EQ(part->GetCursor(), 3);
  pad.repeated = 0x2;
  part->RunUpdate();
  part->RunUpdate();
  EXPECT_EQ(part->GetCursor(), 1);
  pad.repeated = 0;
  pad.pressed = 0x800;  // hide the menu
  part->RunUpdate();
  EXPECT_EQ(part->GetState(), kPauseHidden);
  EXPECT_EQ(part->GetUpdateMask(), 0u);
  pad.pressed = 0x10;  // decide does nothing while hidden
  part->RunUpdate();
  EXPECT_EQ(part->GetResult(), kPauseNone);
  pad.pressed = 0x400;
  part->RunUpdate();
  EXPECT_EQ(part->GetState(), kPauseMenu);
  pad.pressed = 0x10;  // decide on restart
  part->RunUpdate();
  EXPECT_EQ(part->GetResult(), kPauseRestart);
  EXPECT_EQ(part->GetState(), kPauseClosed);
  EXPECT_EQ(part->GetList()->Count(), 0);
  part->Open(&pad, -1);
  pad.pressed = 0x20;  // cancel
  part->RunUpdate();
  part->RunUpdate();
  EXPECT_EQ(part->GetResult(), kPauseContinue);
}

TEST_F(HudPartsTest, CockpitGaugesMoveOverTheirDurationAndTheSuperPartsShow) {
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  cockpit->SetGauge(0, kHudGaugeVitality, 0.5f);
  EXPECT_FLOAT_EQ(cockpit->GetGauge(0, kHudGaugeVitality), 0.5f);
  Frames(cockpit, 5);
  EXPECT_NEAR(cockpit->GetPanel(0)->gauges[kHudGaugeVitality].current, 0.75f, 1e-5f);
  Frames(cockpit, 5);
  EXPECT_FLOAT_EQ(cockpit->GetPanel(0)->gauges[kHudGaugeVitality].current, 0.5f);
  cockpit->SetGauge(0, kHudGaugeSuper, 0.74f);
  Frames(cockpit, 10);
  const uint32_t parts = kMaskSuperParts;
  std::string shown = Listed(cockpit, parts, kMatchEqual);
  // Parts 0 and 1, the flash of part 1, and the lit label (its node is the side child "p1").
  EXPECT_EQ(shown, "s0 s1 s1 p1");
  EXPECT_EQ(cockpit->GetPanel(0)->partCount, 2);
  cockpit->SetGauge(0, kHudGaugeSuper, 1.0f);
  Frames(cockpit, 10);
  EXPECT_EQ(cockpit->GetPanel(0)->superState, 1);
  Frames(cockpit, 40);
  EXPECT_EQ(cockpit->GetPanel(0)->superState, 2);
  EXPECT_EQ(Listed(cockpit, kMaskSuper, kMatchEqual), "p1");
  cockpit->SetGauge(0, kHudGaugeSuper, 0.0f);
  cockpit->RunUpdate();
  EXPECT_EQ(cockpit->GetPanel(0)->superState, 0);
}

TEST_F(HudPartsTest, TheCharactersDamageFlashesTheVitalityFrameAndTheirCounterIsTheScore) {
  Begin();
  HudCockpitPart* part = hud->GetCockpitPart();
  HudCockpit* cockpit = hud->GetCockpit();  // what the characters call
  const HudCockpitPanel* panel = part->GetPanel(1);
  ASSERT_NE(panel->flash[0], nullptr);
  cockpit->NotifyDamage(1);
  EXPECT_TRUE(IsListed(part, panel->flash[0]));
  EXPECT_FALSE(IsListed(part, panel->flash[1]));
  cockpit->NotifyDamage(1);
  EXPECT_TRUE(IsListed(part, panel->flash[1]));
  EXPECT_FALSE(IsListed(part, part->GetPanel(0)->flash[0]));
  // Player 1's vitality group holds the frame, the bar, its full form, the recoverable bar and
  // the two flashes.
  EXPECT_EQ(Listed(part, kMaskVital << 16, kMatchEqual), "p2 p2 p2 p2 p2 p2");
  Frames(part, 20);  // each flash plays its 16 frames and leaves
  EXPECT_FALSE(IsListed(part, panel->flash[0]));
  EXPECT_FALSE(IsListed(part, panel->flash[1]));
  cockpit->SetCounter(0, 4321);
  EXPECT_EQ(part->GetScore(0), 4321);
}

TEST_F(HudPartsTest, AnEventBattlesResultsMoveTheCountersAndShowClearOrFail) {
  data.setup.battleMode = 3;
  // Player 0 must reach at least 3 of statistic 7; player 1 may make at most 1 of statistic 9.
  const int32_t conditions[2][3] = {{7, 3, 2}, {9, 1, 3}};
  for (int p = 0; p < 2; ++p) {
    data.setup.players[p].playerKind = 0;
    for (int i = 0; i < 3; ++i) data.setup.players[p].statisticCondition[i] = conditions[p][i];
  }
  Begin();
  HudCockpitPart* part = hud->GetCockpitPart();
  HudCockpit* cockpit = hud->GetCockpit();  // what the characters call
  const HudCockpitPanel* first = part->GetPanel(0);
  const HudCockpitPanel* second = part->GetPanel(1);
  ASSERT_NE(first->eventClear, nullptr);
  ASSERT_NE(second->eventFail, nullptr);
  int32_t statistics[56] = {};
  statistics[7] = 2;
  statistics[9] = 1;
  for (int p = 0; p < 2; ++p) cockpit->SetResult(p, statistics);
  part->RunUpdate();
  EXPECT_EQ(part->GetEventCounter(0), 2);
  EXPECT_EQ(part->GetEventCounter(1), 1);
  EXPECT_EQ(FrameOf(first->eventCounterNode->GetChild(0)), 2);
  EXPECT_EQ(FrameOf(first->eventCounterNode->GetChild(1)), 0);
  EXPECT_EQ(FrameOf(first->eventMax->GetChild(0)), 3);
  EXPECT_FALSE(IsListed(part, first->eventClear));
  EXPECT_FALSE(IsListed(part, second->eventFail));

  statistics[7] = 3;
  statistics[9] = 2;
  for (int p = 0; p < 2; ++p) cockpit->SetResult(p, statistics);
  part->RunUpdate();
  EXPECT_EQ(FrameOf(first->eventCounterNode->GetChild(0)), 3);
  EXPECT_EQ(FrameOf(second->eventCounterNode->GetChild(0)), 2);
  EXPECT_TRUE(IsListed(part, first->eventClear));
  EXPECT_FALSE(IsListed(part, first->eventFail));
  EXPECT_TRUE(IsListed(part, second->eventFail));
  EXPECT_FALSE(IsListed(part, second->eventClear));
  // Each shows once until the next start.
  const int32_t entries = part->GetList()->Count();
  statistics[7] = 4;
  cockpit->SetResult(0, statistics);
  EXPECT_EQ(part->GetList()->Count(), entries);
  EXPECT_EQ(part->GetEventCounter(0), 4);
}

TEST_F(HudPartsTest, TheTimerAndScoreDigitsShowTheJudgesValues) {
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  cockpit->SetTimer(42 << 16);
  cockpit->SetScore(0, 1234);
  Frames(cockpit, 11);
  LayoutNode* time = cockpit->GetTimeNode();
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(FrameOf(time->GetChild(0)), 42);
  EXPECT_EQ(FrameOf(time->GetChild(1)), 42);
  Fixed timer = 0;
  cockpit->GetTimer(&timer);
  EXPECT_EQ(timer, 42 << 16);
  const LayoutNode* score = cockpit->GetPanel(0)->scoreNode;
  ASSERT_NE(score, nullptr);
  const int expected[8] = {4, 3, 2, 1, 0, 0, 0, 0};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(FrameOf(score->GetChild(j)), expected[j]) << j;
  // Danger below 15 seconds: the KO emblem's transform lets its child animation through.
  EXPECT_NE(cockpit->GetKoNode()->GetTransform().flags & 0x7u, 0u);
  cockpit->SetTimer(10 << 16);
  cockpit->RunUpdate();
  EXPECT_EQ(cockpit->GetTimeNode()->GetTransform().flags & 0x7u, 0u);
}

// After the result screen's frame-out the lower group of both panels (revenge and super combo,
// masks 0xE00 of each player) has left under the bottom edge: none of it stays on the screen
// under the result or the game-over sign, whatever state the gauges were in.
TEST_F(HudPartsTest, TheFrameOutCarriesTheRevengeAndSuperGroupsUnderTheBottomEdge) {
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  for (int32_t p = 0; p < 2; ++p) {
    cockpit->SetGauge(p, kHudGaugeRevenge, 1.0f);
    cockpit->SetGauge(p, kHudGaugeSuper, 0.5f);
  }
  Frames(cockpit, 20);
  ASSERT_EQ(cockpit->GetPanel(0)->revengeState, 2) << "REVENGE MAX is listed";
  cockpit->StartFrameOut();
  Frames(cockpit, 31);  // the carriers' 30 frames
  int32_t checked = 0;
  std::function<void(const LayoutNode*, bool)> offScreen = [&](const LayoutNode* node, bool siblings) {
    for (; node != nullptr; node = siblings ? node->GetNextSibling() : nullptr) {
      if (node->GetFlags() & kNodeHidden) continue;
      if (node->GetSprite() != nullptr) {
        const Box box = QuadBox(node);
        const LayoutNode* parent = node->GetParent();
        EXPECT_GE(box.top, 720.0f)
            << NameOf(parent) << "/" << NameOf(node) << " spans y " << box.top << ".." << box.bottom;
        ++checked;
      }
      offScreen(node->GetChild(0), true);
    }
  };
  const uint32_t lowerGroups = 0x0E000E00u;
  cockpit->GetList()->ForEachSelected(lowerGroups, kMatchAny, [&](LayoutNode* node) { offScreen(node, false); });
  EXPECT_GE(checked, 8) << "both panels' revenge frames, bars and signs, and super frames and bars";
}

// The trial clock: hundredths of a second in five digits, and a decimal point between the
// seconds and the hundredths.
TEST_F(HudPartsTest, TheTrialClockReadsSecondsWithTheirHundredths) {
  data.setup.battleMode = 2;
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  cockpit->SetTimer((177 << 16) + 0x4000);  // 177.25 s
  Frames(cockpit, 11);
  LayoutNode* time = cockpit->GetTimeNode();
  ASSERT_STREQ(time->GetName(), "trial_time");
  const int expected[5] = {5, 2, 7, 7, 1};  // 17725, units first
  LayoutNode* digit[5] = {};
  for (int j = 0; j < 5; ++j) {
    digit[j] = time->GetChild(j);
    ASSERT_NE(digit[j], nullptr) << j;
    EXPECT_EQ(FrameOf(digit[j]), expected[j]) << j;
  }
  LayoutNode* point = digit[4]->GetNextSibling();
  ASSERT_NE(point, nullptr) << "a decimal point after the five digits";
  const Box tenths = QuadBox(digit[1]), units = QuadBox(digit[2]), dot = QuadBox(point);
  EXPECT_LE(units.right, dot.left + 1.0f) << "the point stands right of the seconds";
  EXPECT_LE(dot.right, tenths.left + 1.0f) << "and left of the hundredths";
}

// The trial clock stands inside the timer's disc: every corner of each digit and of the point
// lies within the disc's fill, clear of its rim, and below the "TIME" label above it.
TEST_F(HudPartsTest, TheTrialClockStandsInsideTheTimerDisc) {
  data.setup.battleMode = 2;
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  cockpit->SetTimer((175 << 16) + (46 << 16) / 100);  // "175.46"
  Frames(cockpit, 11);
  LayoutNode* disc = ListedNamed(cockpit, "ko_frame");
  LayoutNode* label = cockpit->GetKoNode();
  ASSERT_NE(disc, nullptr);
  ASSERT_STREQ(NameOf(label), "timeleft");
  const Box d = QuadBox(disc);
  const Box l = QuadBox(label);
  const float cx = (d.left + d.right) / 2.0f, cy = (d.top + d.bottom) / 2.0f;
  const float rim = 4.0f;  // the disc's drawn border
  const float inner = (d.right - d.left) / 2.0f - rim;
  int32_t checked = 0;
  for (LayoutNode* child = cockpit->GetTimeNode()->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    const Box b = QuadBox(child);
    for (const auto& [x, y] : {std::pair{b.left, b.top}, {b.right, b.top}, {b.left, b.bottom}, {b.right, b.bottom}}) {
      EXPECT_LE(std::hypot(x - cx, y - cy), inner)
          << NameOf(child) << " corner (" << x << ", " << y << ") of the disc at (" << cx << ", " << cy << ")";
    }
    EXPECT_GE(b.top, l.bottom) << NameOf(child) << " overlaps the label";
    ++checked;
  }
  EXPECT_EQ(checked, 6) << "five digits and the point";
}

TEST_F(HudPartsTest, WithoutATimeLimitTheInfiniteSignShows) {
  data.setup.roundTime = -0x20000;
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  Fixed timer = 0;
  cockpit->GetTimer(&timer);
  EXPECT_EQ(timer, -0x20000);
  EXPECT_STREQ(cockpit->GetTimeNode()->GetName(), "time_inf");
  EXPECT_EQ(Listed(cockpit, 0x2, kMatchEqual), "time_inf");
}

TEST_F(HudPartsTest, ATrialShowsNoWinIconsScoreOrWins) {
  data.setup.battleMode = 2;
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  EXPECT_EQ(cockpit->GetUpdateMask() & kMaskWinMark, 0u);
  EXPECT_EQ(Listed(cockpit, kMaskCounters, kMatchEqual), "");
  EXPECT_STREQ(cockpit->GetTimeNode()->GetName(), "trial_time");
}

TEST_F(HudPartsTest, WinIconsFlashAndShowTheFinishKinds) {
  Begin();
  HudCockpitPart* cockpit = hud->GetCockpitPart();
  cockpit->SetWinIcon(0, 0, 3);
  EXPECT_EQ(cockpit->GetWinIcon(0, 0), 3);
  EXPECT_EQ(cockpit->GetWinIcon(0, 2), 0);  // beyond the two wins needed
  EXPECT_NE(Listed(cockpit, kMaskWinMark, kMatchEqual).find("p1 p1"), std::string::npos);
  cockpit->RunUpdate();
  EXPECT_EQ(FrameOf(cockpit->GetPanel(0)->winmark->GetChild(0)), 3);
  EXPECT_NE(cockpit->GetPanel(0)->winmark->GetChild(2)->GetFlags() & kNodeHidden, 0u);
  Frames(cockpit, 30);  // the blink has finished and left
  EXPECT_EQ(Listed(cockpit, kMaskWinMark, kMatchEqual), "p1");
}

TEST_F(HudPartsTest, MessagesShowCombosWithTheirGradeAndOffsets) {
  data.setup.battleMode = 0;
  Begin();
  HudMessagePart* part = hud->GetMessagePart();
  EXPECT_EQ(part->GetShowPoints(0), 1);
  EXPECT_EQ(part->GetShowGrade(0), 1);
  EXPECT_EQ(part->GetShowPoints(1), 0);
  EXPECT_EQ(part->GetShowGrade(1), 0);
  part->PushComboCount(0, 5);
  part->PushComboCount(0, 6);
  part->PushComboEnd(0, 3000);
  part->RunUpdate();
  const HudMessageItem& combo = part->GetItem(0, 0);
  const HudMessageItem& grade = part->GetItem(0, 1);
  ASSERT_NE(combo.word, nullptr);
  ASSERT_NE(combo.number, nullptr);
  EXPECT_FLOAT_EQ(combo.word->GetTransform().x, -30.0f);
  EXPECT_FLOAT_EQ(combo.number->GetTransform().x, -54.0f);
  ASSERT_NE(grade.word, nullptr);
  EXPECT_STREQ(grade.word->GetName(), "p1");
  EXPECT_EQ(grade.display, kDisplayGrade);
  EXPECT_EQ(Listed(part, 32, kMatchEqual), "p1");
  // A second counter hit while one shows is dropped; a reversal goes to the third item.
  part->PushBonus(0, 3, 100);
  Frames(part, 100);
  part->PushBonus(0, 3, 100);
  part->RunUpdate();
  part->PushBonus(0, 3, 100);
  part->PushBonus(0, 1, 100);
  part->RunUpdate();
  EXPECT_EQ(part->GetItem(0, 1).sub, 3);
  EXPECT_EQ(part->GetItem(0, 2).sub, 1);
  EXPECT_EQ(part->GetRow(0).events.Count(), 0u);
  for (int i = 0; i < 17; ++i) part->PushComboCount(1, i);
  EXPECT_EQ(part->GetRow(1).combos.Capacity(), 32u);
  EXPECT_EQ(HudDigitCount(0), 1);
  EXPECT_EQ(HudDigitCount(4294967295u), 10);
}

// Beside a player's side a combo's count and word, its points, the grade word and a bonus of the
// next line each have a place of their own: none covers another, with or without the points.
TEST_F(HudPartsTest, AComboItsGradeAndTheNextEventStandApart) {
  struct Case {
    const char* name;
    int32_t secondKind;  // player 1's kind: 2 the computer (player 0 sees points), 0 a human
  };
  for (const Case& c : {Case{"against the computer", 2}, Case{"two players", 0}}) {
    SCOPED_TRACE(c.name);
    data.setup.battleMode = 0;
    data.setup.players[1].playerKind = c.secondKind;
    Begin();
    HudMessagePart* part = hud->GetMessagePart();
    EXPECT_EQ(part->GetShowPoints(0), c.secondKind == 2 ? 1 : 0);
    part->PushComboCount(0, 5);
    part->PushComboEnd(0, 3000);
    part->RunUpdate();
    part->PushBonus(0, 3, 100);  // the grade holds the second item: the bonus takes the third
    Frames(part, 12);
    ASSERT_EQ(part->GetItem(0, 1).display, kDisplayGrade);
    ASSERT_EQ(part->GetItem(0, 2).display, kDisplayBonus);
    // The screen boxes of what an item shows: its word and its number, each with its shown
    // children (the digits).
    using Boxes = std::vector<std::pair<std::string, Box>>;
    const auto ShownBoxes = [](const char* item, const HudMessageItem& shown) {
      Boxes boxes;
      std::function<void(const LayoutNode*, const std::string&)> add = [&](const LayoutNode* node,
                                                                         const std::string& name) {
        if (node == nullptr || (node->GetFlags() & kNodeHidden) != 0) return;
        if (node->GetSprite() != nullptr) boxes.emplace_back(name, QuadBox(node));
        for (int32_t i = 0; i < node->GetChildCount(); ++i) add(node->GetChild(i), name + "." + std::to_string(i));
      };
      add(shown.word, std::string(item) + " word");
      add(shown.number, std::string(item) + " number");
      return boxes;
    };
    const Boxes combo = ShownBoxes("combo", part->GetItem(0, 0));
    const Boxes grade = ShownBoxes("grade", part->GetItem(0, 1));
    const Boxes bonus = ShownBoxes("bonus", part->GetItem(0, 2));
    ASSERT_FALSE(combo.empty());
    ASSERT_FALSE(grade.empty());
    ASSERT_FALSE(bonus.empty());
    const auto apart = [](const Boxes& one, const Boxes& other) {
      for (const auto& [a, boxA] : one) {
        for (const auto& [b, boxB] : other) {
          const bool overlap = boxA.left < boxB.right && boxB.left < boxA.right && boxA.top < boxB.bottom &&
                               boxB.top < boxA.bottom;
          EXPECT_FALSE(overlap) << a << " (" << boxA.left << ", " << boxA.top << ")-(" << boxA.right << ", "
                                            << boxA.bottom << ") covers " << b << " (" << boxB.left << ", " << boxB.top
                                            << ")-(" << boxB.right << ", " << boxB.bottom << ")";
        }
      }
    };
    apart(combo, grade);
    apart(combo, bonus);
    apart(grade, bonus);
    hud->Stop();
    hud->Unload();
    delete hud;
    hud = nullptr;
  }
}

TEST_F(HudPartsTest, ACountOfOneShowsNoCombo) {
  Begin();
  HudMessagePart* part = hud->GetMessagePart();
  part->PushComboCount(0, 1);
  part->PushComboCount(0, 1);
  part->PushComboEnd(0, 100);
  part->RunUpdate();
  EXPECT_EQ(part->GetItem(0, 0).showing, 0);
  EXPECT_EQ(part->GetRow(0).combos.Count(), 0u);
}

TEST_F(HudPartsTest, IconsShowCurrencyCardNoticesAndTheSkipPrompt) {
  Begin();
  HudIconPart* part = hud->GetIconPart();
  EXPECT_EQ(Listed(part, kIconMaskWeapon, kMatchEqual), "weapon weapon weapon weapon");
  part->ShowCurrency(0, 0);
  EXPECT_EQ(part->GetPlayer(0).currencyShown, 0);
  part->ShowCurrency(0, 123456);
  const LayoutNode* count = part->GetPlayer(0).currencyCount;
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(FrameOf(count->GetChild(3)), 9);
  part->ShowCurrency(0, 40);
  EXPECT_EQ(FrameOf(count->GetChild(0)), 0);
  EXPECT_EQ(FrameOf(count->GetChild(1)), 4);
  EXPECT_NE(count->GetChild(2)->GetFlags() & kNodeHidden, 0u);
  EXPECT_EQ(Listed(part, kIconMaskCurrency, kMatchEqual), "p1 p1");
  part->ShowSkip();
  part->ShowCardNotice(1, 0);
  part->RunUpdate();
  EXPECT_NE(part->GetSkipNode()->GetFlags() & kNodeHidden, 0u);
  part->HideCardNotice(1, 0);
  part->RunUpdate();
  EXPECT_EQ(part->GetSkipNode()->GetFlags() & kNodeHidden, 0u);
  part->ShowCardNotice(0, 1);
  part->ShowCardNotice(0, 7);
  Frames(part, 125);
  EXPECT_EQ(part->GetPlayer(0).cards[1].shown, 0);
  part->ShowCardNotice(0, 1);
  EXPECT_EQ(part->GetPlayer(0).cards[1].shown, 1);
  part->ShowPlayerIcon(0);  // not a link battle: nothing
  EXPECT_EQ(part->GetPlayer(0).player.shown, 0);
}

TEST_F(HudPartsTest, TheResultScreenCountsUpTheBonuses) {
  Begin();
  HudResultPart* part = hud->GetResultPart();
  HudResultData result = {};
  result.player = 0;
  result.won = 1;
  result.vitalBonus = 5000;
  result.timeBonus = 2000;
  result.straightBonus = 0;
  result.perfectBonus = 10000;
  part->Show(&result);
  EXPECT_EQ(part->GetValue(kResultTotal).target, 17000);
  const std::string listed = Listed(part);
  EXPECT_NE(listed.find("vital_score"), std::string::npos) << listed;
  EXPECT_NE(listed.find("flag"), std::string::npos) << listed;
  Frames(part, 70);
  EXPECT_EQ(part->GetValue(kResultVital).current, 0);
  part->RunUpdate();  // frame 70: the vital bonus starts counting
  EXPECT_EQ(part->GetValue(kResultVital).current, 250);
  Frames(part, 24);  // up to frame 94
  EXPECT_EQ(part->GetValue(kResultTotal).current, 0);
  part->RunUpdate();  // frame 95
  EXPECT_EQ(part->GetValue(kResultTotal).current, 17000);
  part->Finish();
  EXPECT_EQ(part->GetValue(kResultPerfect).current, 10000);
  result.won = 0;
  part->Show(&result);
  EXPECT_EQ(Listed(part), "title");
  part->Hide();
  EXPECT_EQ(part->IsActive(), 0);
}

TEST(HudStatistics, ConditionsByMode) {
  int32_t statistics[56] = {};
  statistics[7] = 5;
  const int32_t atLeast[3] = {7, 5, 2}, atLeastMore[3] = {7, 6, 2}, atMost[3] = {7, 4, 3};
  const int32_t off[3] = {7, 0, 0}, beyond[3] = {56, 0, 2}, other[3] = {7, 99, 1};
  EXPECT_TRUE(CheckStatisticCondition(atLeast, statistics));
  EXPECT_FALSE(CheckStatisticCondition(atLeastMore, statistics));
  EXPECT_FALSE(CheckStatisticCondition(atMost, statistics));
  EXPECT_FALSE(CheckStatisticCondition(off, statistics));
  EXPECT_FALSE(CheckStatisticCondition(beyond, statistics));
  EXPECT_TRUE(CheckStatisticCondition(other, statistics));
}

// Every comment word against its {type, number} entry, and the words past the table: they fall
// back to the opponent's comment, in a versus battle too (where a word of 0 draws one).
TEST(HudResultComment, EveryCommentWordAndTheFallBackPastThem) {
  struct Case {
    int32_t word;
    bool versus;
    int32_t type, number;
  };
  const Case cases[] = {
      {1, false, 1, 1},  {2, false, 1, 2},  {3, false, 1, 3},  {4, false, 1, 4},  {5, false, 1, 5},
      {6, false, 2, 1},  {7, false, 2, 2},  {8, false, 2, 3},  {9, false, 2, 4},  {10, false, 2, 5},
      {11, false, 2, 6}, {12, false, 3, 0}, {13, false, 3, 1}, {14, false, 3, 1},
      {1, true, 1, 1},   {14, true, 3, 1},  // a fixed word holds in versus
      {0, false, 0, 3},  {0, true, 1, 2},   // automatic: the opponent's (character 3); in versus seed 8 mod 6
      {15, false, 0, 3}, {15, true, 0, 3},  {99, false, 0, 3}, {-1, false, 0, 3},
  };
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  setup.players[0].characterId = 0;
  setup.players[1].characterId = 3;
  setup.randomSeed = 8;
  for (const Case& c : cases) {
    setup.players[0].commentWord = c.word;
    const HudCommentChoice choice = HudResultPart::CommentChoice(setup, 0, c.versus);
    EXPECT_EQ(choice.type, c.type) << "word " << c.word << (c.versus ? " in versus" : "");
    EXPECT_EQ(choice.number, c.number) << "word " << c.word << (c.versus ? " in versus" : "");
  }
}

TEST_F(HudPartsTest, CommentChoicesFollowTheCommentWord) {
  data.setup.players[0].commentWord = 12;
  EXPECT_EQ(HudResultPart::CommentChoice(data.setup, 0, false).type, 3);
  data.setup.players[0].commentWord = 0;
  const HudCommentChoice automatic = HudResultPart::CommentChoice(data.setup, 0, false);
  EXPECT_EQ(automatic.type, 0);
  EXPECT_EQ(automatic.number, 3);  // the opponent's character
  data.setup.randomSeed = 8;        // 8 mod 6 = 2
  const HudCommentChoice random = HudResultPart::CommentChoice(data.setup, 0, true);
  EXPECT_EQ(random.type, 1);
  EXPECT_EQ(random.number, 2);
}

}  // namespace
