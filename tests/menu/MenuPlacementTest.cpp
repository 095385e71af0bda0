// Where the sample menu layouts put parts that are shown together. An event battle's versus
// screen shows the stage panel and the event panel at once, and the mode select shows the event
// item's description and the event's line of text at once: neither may cover the other. The
// mode select's countdown keeps its digits inside its disc. The card dialog keeps what it shows
// on its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "menu/CardDialog.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "tests/menu/MenuDataFixture.h"

namespace {

struct Box {
  std::string name;
  float left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class MenuPlacementTest : public DeviceTest {
 protected:
  void TearDown() override {
    if (list_ != nullptr) list_->Release();
    for (LayoutNode* node : nodes_) node->Release();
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
  void Show(LayoutNode* node, const char* name, int group) {
    ASSERT_NE(node, nullptr) << name;
    if (list_ == nullptr) list_ = SpriteList::Create();
    node->Reset();
    list_->Add(node, 1, 0, 0.0f);
    nodes_.push_back(node);
    groups_.push_back(group);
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

TEST_F(MenuPlacementTest, TheCountdownsDigitsStayInsideTheirDisc) {
  MenuLayout* modes = Open(kMenuSlotModeSelect);
  for (const char* name : {"timer", "timer_out"}) {
    SCOPED_TRACE(name);
    LayoutNode* timer = modes->GetNodeByName(name);
    ASSERT_NE(timer, nullptr);
    nodes_.push_back(timer);
    groups_.push_back(-1);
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

}  // namespace
