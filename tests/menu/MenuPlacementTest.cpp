// Where the sample menu layouts put parts that are shown together. An event battle's versus
// screen shows the stage panel and the event panel at once, and the mode select shows the event
// item's description and the event's line of text at once: neither may cover the other. The
// mode select's countdown keeps its digits inside its disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/render/DeviceFixture.h"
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

}  // namespace
