// Where the sample menu layouts put parts that are shown together. An event battle's versus
// screen shows the stage panel and the event panel at once, and the mode select shows the event
// item's description and the event's line of text at once: neither may cover the other. The
// mode select's countdown keeps its digits inside its disc. The card dialog keeps what it shows
// on its panel. On a 4:3 display the menus are drawn in a 960 x 720 design space (the wide
// design's left-anchored parts stay, centred ones move 160 pixels left, right-anchored ones
// 320): the mode select's bars and event panel, and the character select's grid and each side's
// portrait, name, card caption and card plate, stay inside it and apart there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "menu/CardDialog.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "tests/menu/MenuDataFixture.h"
#include "tests/support/SpriteInk.h"

namespace {

struct Box {
  std::string name;
  float left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The displays a cabinet has and the 2D design space each gives the menus.
struct Display {
  const char* name;
  uint32_t width, height;
  float designWidth;
};
constexpr Display kDisplays[] = {{"16:9", 1280, 720, 1280.0f}, {"4:3", 640, 480, 960.0f}};

class MenuPlacementTest : public DeviceTest {
 protected:
  void TearDown() override {
    if (list_ != nullptr) list_->Release();
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (owned_[i]) nodes_[i]->Release();
    }
    for (MenuLayout* layout : layouts_) {
      layout->Unacquire();
      layout->Release();
    }
  }
  MenuLayout* Open(int32_t slot) {
    MenuLayout* layout = new MenuLayout(slot);
    layouts_.push_back(layout);
    EXPECT_TRUE(MenuData::WaitFor([&] { return layout->IsLoaded(); })) << "slot " << slot;
    layout->Acquire();
    return layout;
  }
  // The node is listed as its screen lists it; `group` says which side of the check it is on.
  void Show(LayoutNode* node, const char* name, int group) { List(node, name, group, true); }
  // The same for a node that its parent, shown or kept, releases.
  void List(LayoutNode* node, const char* name, int group, bool owned) {
    ASSERT_NE(node, nullptr) << name;
    if (list_ == nullptr) list_ = SpriteList::Create();
    node->Reset();
    list_->Add(node, 1, 0, 0.0f);
    nodes_.push_back(node);
    groups_.push_back(group);
    owned_.push_back(owned);
  }
  // Keeps a node that is not listed itself (its children are).
  void Keep(LayoutNode* node) {
    nodes_.push_back(node);
    groups_.push_back(-1);
    owned_.push_back(true);
  }
  // The screen boxes of every drawn sprite under the shown nodes of a group, after the list has
  // played the nodes' opening frames.
  std::vector<Box> Boxes(int group) {
    for (int i = 0; i < 30; ++i) list_->Update(0xFFFFFFFFu, kMatchAny);
    std::vector<Box> boxes;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (groups_[i] == group) Collect(nodes_[i], nodes_[i]->GetName(), &boxes);
    }
    return boxes;
  }
  static void Collect(const LayoutNode* node, const std::string& path, std::vector<Box>* boxes) {
    if (node->GetFlags() & kNodeHidden) return;
    if (node->GetSprite() != nullptr) {
      const SpriteVertex* quad = node->GetSprite()->GetQuad();
      Box box{path, quad[0].x, quad[0].y, quad[0].x, quad[0].y};
      for (int i = 1; i < 4; ++i) {
        box.left = std::min(box.left, quad[i].x);
        box.right = std::max(box.right, quad[i].x);
        box.top = std::min(box.top, quad[i].y);
        box.bottom = std::max(box.bottom, quad[i].y);
      }
      if (box.right > box.left && box.bottom > box.top) boxes->push_back(box);
    }
    for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
      Collect(child, path + "/" + (child->GetName() != nullptr ? child->GetName() : ""), boxes);
    }
  }
  static void ExpectInside(const std::vector<Box>& boxes, float width, float height) {
    for (const Box& b : boxes) {
      EXPECT_TRUE(b.left >= 0.0f && b.right <= width && b.top >= 0.0f && b.bottom <= height)
          << b.name << " (" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ") leaves the "
          << width << " x " << height << " screen";
    }
  }
  void ExpectApart(const std::vector<Box>& a, const std::vector<Box>& b) {
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (const Box& x : a) {
      for (const Box& y : b) {
        EXPECT_FALSE(Overlap(x, y)) << x.name << " (" << x.left << ", " << x.top << ")-(" << x.right << ", "
                                    << x.bottom << ") covers " << y.name << " (" << y.left << ", " << y.top << ")-("
                                    << y.right << ", " << y.bottom << ")";
      }
    }
  }

  MenuData data;
  std::vector<MenuLayout*> layouts_;
  std::vector<LayoutNode*> nodes_;
  std::vector<int> groups_;
  std::vector<bool> owned_;
  SpriteList* list_ = nullptr;
};

TEST_F(MenuPlacementTest, TheVersusScreensEventPanelLeavesTheStagePanelFree) {
  MenuLayout* versus = Open(kMenuSlotCharaSelect);
  MenuLayout* event = Open(kMenuSlotEvent);
  Show(versus->GetNodeByName("event_info"), "event_info", 0);
  for (const char* name : {"vs_title", "vs_cond", "vs_pay"}) Show(event->GetNodeByName(name), name, 0);
  for (const char* name : {"stage_map", "stagepoint", "stage_info"}) Show(versus->GetNodeByName(name), name, 1);
  Show(versus->GetNthNodeNamed("stage_frame_enter", 3), "stage_frame_enter 3", 1);
  const std::vector<Box> panel = Boxes(0);
  ExpectApart(panel, Boxes(1));
}

TEST_F(MenuPlacementTest, TheEventsLineOfTextLeavesTheEventItemsDescriptionFree) {
  MenuLayout* modes = Open(kMenuSlotModeSelect);
  MenuLayout* event = Open(kMenuSlotEvent);
  Show(event->GetNodeByName("text"), "text", 0);
  Show(modes->GetNthNodeNamed("mode_text", 3), "mode_text 3", 1);
  const std::vector<Box> text = Boxes(0);
  ExpectApart(text, Boxes(1));
}

// The mode select with the event item: the screen places each bar at (280, 215 + 75 j) (the
// selected one steps 24 pixels right) and its cursor on the bar; the event panel beside the
// list shows the event's strips, both sides' rules and the closing date. On either display the
// bars and the cursor stay apart from the panel and everything lies inside the screen.
TEST_F(MenuPlacementTest, TheModeBarsLeaveTheEventPanelFreeOnEitherDisplay) {
  MenuLayout* modes = Open(kMenuSlotModeSelect);
  MenuLayout* event = Open(kMenuSlotEvent);
  auto place = [](LayoutNode* node, float y) {
    node->AddFlags(kNodeOwnTransform);
    node->GetTransform().x = 280.0f;
    node->GetTransform().y = y;
  };
  for (int32_t j = 0; j < 4; ++j) {
    LayoutNode* item = modes->GetNthNodeNamed("mode_menu", j);
    ASSERT_NE(item, nullptr) << j;
    Keep(item);
    for (int32_t state : {1, 2}) {  // not chosen, and selected at the end of its step
      LayoutNode* bar = item->GetChild(state);
      List(bar, "mode_menu state", 0, false);
      place(bar, 215.0f + 75.0f * j);
    }
  }
  LayoutNode* cursor = modes->GetNodeByName("cursol");
  Show(cursor, "cursol", 0);
  place(cursor, 215.0f + 75.0f * 3);
  for (const char* name : {"event_frame", "event_rule", "event_limit", "event_day", "event_month", "event_year"}) {
    Show(modes->GetNodeByName(name), name, 1);
  }
  for (const char* name : {"title", "cond", "pay"}) Show(event->GetNodeByName(name), name, 1);
  for (const Display& display : kDisplays) {
    SCOPED_TRACE(display.name);
    SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
    const std::vector<Box> list = Boxes(0), panel = Boxes(1);
    ExpectInside(list, display.designWidth, 720.0f);
    ExpectInside(panel, display.designWidth, 720.0f);
    ExpectApart(list, panel);
  }
}

// The box of a spinning ring: the disc its square picture holds (the picture's corners, which
// the spin carries outside the disc, are clear).
Box RingBox(const LayoutNode* ring) {
  const SpriteVertex* quad = ring->GetSprite()->GetQuad();
  const float cx = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4;
  const float cy = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4;
  const float radius = std::hypot(quad[1].x - quad[0].x, quad[1].y - quad[0].y) / 2;
  return {ring->GetName(), cx - radius, cy - radius, cx + radius, cy + radius};
}

// The character select of a two-player game: the grid with its frame in the middle, and on each
// side its ring, portrait and name plate (entered, and decided), its card caption strip with
// every message, and the card plate a decided card holder shows. Each side's parts stay clear
// of the grid and of the other side's, inside the screen, on either display.
TEST_F(MenuPlacementTest, TheSelectsSidesStayClearOfTheGridOnEitherDisplay) {
  MenuLayout* select = Open(kMenuSlotCharaSelect);
  MenuLayout* portrait = Open(MenuResourceTable::PortraitSlot(0));
  MenuLayout* card = Open(kMenuSlotCard);
  MenuLayout* plate = Open(kMenuSlotUser);
  LayoutNode* playerSelect = select->GetNodeByName("playerselect");
  List(playerSelect, "playerselect", -1, true);  // the title bar, the title and the grid
  Show(select->GetNodeByName("face_VS_in"), "face_VS_in", 2);
  LayoutNode* rings[2] = {select->GetNthNodeNamed("circle", 0), select->GetNthNodeNamed("circle", 1)};
  for (int32_t side = 0; side < 2; ++side) {
    List(rings[side], "circle", -1, true);
    for (const char* name : {"enter", "enter_name", "decide", "selname"}) {
      Show(portrait->GetNthNodeNamed(name, side), name, side);
    }
    for (const char* name : {"terop_frame", "terop_text"}) Show(card->GetNthNodeNamed(name, side), name, side);
    for (const char* name : {"frame_under", "class", "player_name", "bp", "pp", "player_record", "card_rest"}) {
      Show(plate->GetNthNodeNamed(name, side), name, side);
    }
  }
  for (const Display& display : kDisplays) {
    SCOPED_TRACE(display.name);
    SpriteManager::Instance().SetScreenForDisplay(display.width, display.height);
    std::vector<Box> grid = Boxes(2);
    const LayoutNode* gridNode = playerSelect->FindChild("grid");
    ASSERT_NE(gridNode, nullptr);
    Collect(gridNode, "grid", &grid);
    std::vector<Box> left = Boxes(0), right = Boxes(1);
    // The rings at their largest, half way through their 240-frame turn.
    for (int i = 0; i < 90; ++i) list_->Update(0xFFFFFFFFu, kMatchAny);
    left.push_back(RingBox(rings[0]));
    right.push_back(RingBox(rings[1]));
    ExpectInside(grid, display.designWidth, 720.0f);
    ExpectInside(left, display.designWidth, 720.0f);
    ExpectInside(right, display.designWidth, 720.0f);
    ExpectApart(left, grid);
    ExpectApart(right, grid);
    ExpectApart(left, right);
  }
}

TEST_F(MenuPlacementTest, TheCountdownsDigitsStayInsideTheirDisc) {
  MenuLayout* modes = Open(kMenuSlotModeSelect);
  for (const char* name : {"timer", "timer_out"}) {
    SCOPED_TRACE(name);
    LayoutNode* timer = modes->GetNodeByName(name);
    ASSERT_NE(timer, nullptr);
    Keep(timer);
    if (list_ == nullptr) list_ = SpriteList::Create();
    timer->Reset();
    list_->Add(timer, 1, 0, 0.0f);
    for (int i = 0; i < 30; ++i) list_->Update(0xFFFFFFFFu, kMatchAny);
    std::vector<Box> boxes;
    Collect(timer, name, &boxes);
    ASSERT_EQ(boxes.size(), 3u) << "the disc and its two digits";
    // The disc is round: every corner of a digit's picture lies within its radius.
    const Box& disc = boxes[0];
    const float cx = (disc.left + disc.right) / 2, cy = (disc.top + disc.bottom) / 2;
    const float radius = (disc.right - disc.left) / 2;
    for (size_t i = 1; i < boxes.size(); ++i) {
      const Box& digit = boxes[i];
      for (const float x : {digit.left, digit.right}) {
        for (const float y : {digit.top, digit.bottom}) {
          EXPECT_LE(std::hypot(x - cx, y - cy), radius)
              << digit.name << " (" << digit.left << ", " << digit.top << ")-(" << digit.right << ", " << digit.bottom
              << ") leaves the disc centred at (" << cx << ", " << cy << ") of radius " << radius;
        }
      }
    }
    list_->Remove(1, kMatchAny);
  }
}

// The card dialog shows the player's name between its title and its text: the name as drawn (the
// rendered text from its area's corner, for the empty name, which reads "ＮＯ　ＮＡＭＥ", and for
// a name of the full 20 columns) and every other part the dialog shows lie on its panel, apart
// from each other, on either side's panel.
TEST_F(MenuPlacementTest, TheCardDialogKeepsWhatItShowsOnItsPanel) {
  list_ = SpriteList::Create();
  for (int32_t side = 0; side < 2; ++side) {
    const char16_t* const names[] = {u"", u"ＡＢＣＤＥＦＧＨＩＪ", u"ABCDEFGHIJKLMNOPQRST"};
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE("side " + std::to_string(side) + ", name " + std::to_string(n));
      const std::u16string name = names[n];
      CardDialog dialog;
      dialog.Open(side);
      ASSERT_TRUE(MenuData::WaitFor([&] { return dialog.IsLoaded(); }));
      ASSERT_TRUE(dialog.Bind(list_, (static_cast<uint32_t>(side) << 16) + 128));
      name.copy(dialog.playerName, 20);
      dialog.count = 50;
      dialog.shown = 1;
      dialog.Show(1, 2, true);  // the card check: title, name, text, uses left and the buttons
      for (int i = 0; i < 30; ++i) list_->Update(0xFFFFFFFFu, kMatchAny);

      std::vector<Box> panel;
      Collect(dialog.GetNode(kCardFrame), "panel", &panel);
      ASSERT_EQ(panel.size(), 1u);
      std::vector<Box> parts;
      Collect(dialog.GetNode(kCardTitle)->GetChild(1), "title", &parts);
      Collect(dialog.GetNode(kCardText)->GetChild(2), "text", &parts);
      Collect(dialog.GetNode(kCardYesNo), "buttons", &parts);
      Collect(dialog.GetNode(kCardRest), "uses left", &parts);
      Collect(dialog.GetNode(kCardCount), "count", &parts);
      std::vector<Box> area;
      const LayoutNode* player = dialog.GetNode(kCardPlayer);
      Collect(player, "name area", &area);
      ASSERT_EQ(area.size(), 1u);
      const Texture* text = player->GetSprite()->GetTextureList()->At(0);
      ASSERT_NE(text, nullptr);
      EXPECT_LE(static_cast<float>(text->storedWidth), area[0].right - area[0].left) << "the whole name shows";
      EXPECT_LE(static_cast<float>(text->storedHeight), area[0].bottom - area[0].top) << "the whole name shows";
      parts.push_back({"name", area[0].left, area[0].top,
                       std::min(area[0].right, area[0].left + static_cast<float>(text->storedWidth)),
                       std::min(area[0].bottom, area[0].top + static_cast<float>(text->storedHeight))});

      const Box& p = panel[0];
      for (size_t i = 0; i < parts.size(); ++i) {
        const Box& b = parts[i];
        EXPECT_TRUE(b.left >= p.left && b.right <= p.right && b.top >= p.top && b.bottom <= p.bottom)
            << b.name << " (" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ") leaves the panel ("
            << p.left << ", " << p.top << ")-(" << p.right << ", " << p.bottom << ")";
        for (size_t j = i + 1; j < parts.size(); ++j) ExpectApart({b}, {parts[j]});
      }
    }
  }
}

// The card caption strip under a side's name plate shows one message at a time, at one letter
// size. A message too long for one line at that size ("CHOOSE A FIGHTER FOR YOUR CARD") is
// written on two, parted at the space nearest its middle, so that neither line has to shrink:
// every line of every message, as the strip's text sprite shows it, is as tall as the letters
// of the first message ("INSERT YOUR CARD", one line), and lies on the strip.
TEST_F(MenuPlacementTest, EveryLineOfTheCardCaptionsHasTheLetterSizeOfTheOthers) {
  MenuLayout* card = Open(kMenuSlotCard);
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    LayoutNode* strip = card->GetNthNodeNamed("terop_frame", side);
    LayoutNode* messages = card->GetNthNodeNamed("terop_text", side);
    Show(strip, "terop_frame", side);
    Show(messages, "terop_text", side);
    std::vector<Box> frame;
    for (const Box& box : Boxes(side)) {
      if (box.name == "strip") frame.push_back(box);
    }
    ASSERT_EQ(frame.size(), 1u);
    const ScreenBox onStrip{frame[0].left, frame[0].top, frame[0].right, frame[0].bottom};
    ASSERT_NE(messages->GetChild(0), nullptr);
    const std::vector<ScreenBox> first = SpriteInkLines(*messages->GetChild(0)->GetSprite());
    ASSERT_EQ(first.size(), 1u) << "INSERT YOUR CARD on one line";
    const float letters = first[0].bottom - first[0].top;
    ASSERT_NE(messages->GetChild(2), nullptr);
    EXPECT_EQ(SpriteInkLines(*messages->GetChild(2)->GetSprite()).size(), 2u) << "CHOOSE A FIGHTER FOR YOUR CARD";
    int shown = 0;
    for (const LayoutNode* message = messages->GetChild(0); message != nullptr; message = message->GetNextSibling()) {
      const std::vector<ScreenBox> lines = SpriteInkLines(*message->GetSprite());
      EXPECT_FALSE(lines.empty()) << "message " << shown;
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].bottom - lines[i].top, letters, 1.0f)
            << "message " << shown << ", line " << i << " " << lines[i].Describe();
        EXPECT_TRUE(lines[i].Inside(onStrip))
            << "message " << shown << ", line " << i << " " << lines[i].Describe() << " off the strip";
      }
      ++shown;
    }
    EXPECT_EQ(shown, 10);
  }
}

}  // namespace
