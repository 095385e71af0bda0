// Sprite lists on the recording device: selection by mask and match kind, start delays, removal
// when finished, collection of visible sprites, depth sorts, and strips batched by render state.
#include <gmock/gmock.h>

#include <algorithm>

#include "SpriteFixture.h"

using datagen::ColorKey;
using datagen::EmsSpriteDesc;
using datagen::EmsWriter;
using datagen::PositionKey;
using testing::ElementsAre;

namespace {

class SpriteListTest : public SpriteTest {
 protected:
  // Roots 0..n-1, each a quad with a blend kind and a depth.
  const LayoutData* Roots(const std::vector<int32_t>& blends, const std::vector<float>& depths = {}) {
    EmsWriter writer;
    for (size_t i = 0; i < blends.size(); ++i) {
      EmsSpriteDesc sprite = Quad(("s" + std::to_string(i)).c_str());
      sprite.tracks[kTrackColor] = datagen::ConstantTrack(ColorKey(0, 0, 1, 1, 1, 1, 0, blends[i]));
      const float z = i < depths.size() ? depths[i] : 0.0f;
      sprite.tracks[kTrackPosition] = datagen::ConstantTrack(PositionKey(0, 0, 10.0f * i, 0, z));
      writer.AddElement("n" + std::to_string(i), 0, writer.AddSprite(sprite));
    }
    return Bind(writer);
  }

  // Keeps only recorded words that start with "DrawUP", and drains the recording as it reads.
  std::vector<std::string> Draws() {
    std::vector<std::string> draws;
    for (const std::string& word : Recorded()) {
      if (word.rfind("DrawUP", 0) == 0) draws.push_back(word);
    }
    return draws;
  }

  // Nodes built by Build, or pushed directly by a test, are released by the destructor.
  std::vector<LayoutNode*> nodes;
  void Build(const LayoutData* data) {
    // Builds one node per root, in root order.
    for (int32_t i = 0; i < data->RootCount(); ++i) nodes.push_back(CreateLayoutNode(data, i, nullptr));
  }
  ~SpriteListTest() override {
    for (LayoutNode* node : nodes) node->Release();
  }
};

TEST_F(SpriteListTest, EqualStatesJoinOneStripAndAChangeDrawsAlone) {
  Build(Roots({1, 1, 2, 2, 2}));
  SpriteList* list = SpriteList::Create();
  for (LayoutNode* node : nodes) list->Add(node, 1, 0, 0.0f);
  list->Draw(core, 1, kMatchAny, kSortListOrder);
  // A, A: one strip of 10 vertices; the first B alone; B, B: one strip.
  EXPECT_THAT(Draws(), ElementsAre("DrawUP 5 prims=8 stride=28", "DrawUP 5 prims=2 stride=28",
                                   "DrawUP 5 prims=8 stride=28"));
  // Drawing the list leaves the manager's draw array empty.
  EXPECT_EQ(Manager().DrawCount(), 0);
  list->Release();
}

TEST_F(SpriteListTest, DrawingNothingVisibleRecordsNothing) {
  Build(Roots({1, 1}));
  SpriteList* list = SpriteList::Create();
  // Mask 2 is not selected by the draw's mask 1, and the second node is hidden, so nothing is
  // drawn.
  list->Add(nodes[0], 2, 0, 0.0f);
  nodes[1]->AddFlags(kNodeHidden);
  list->Add(nodes[1], 1, 0, 0.0f);
  Recorded();
  list->Draw(core, 1, kMatchAny, kSortListOrder);
  // Not even the batch's opening states are recorded when no sprite is drawn.
  EXPECT_TRUE(Recorded().empty());
  list->Release();
}

TEST_F(SpriteListTest, Begin2DAndEnd2DFrameTheBatch) {
  Build(Roots({1}));
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, 0, 0.0f);
  Recorded();
  list->Draw(core, 1, kMatchAny, kSortListOrder);
  const std::vector<std::string> words = Recorded();
  // The check guarantees enough words for the slice of seven below.
  ASSERT_GE(words.size(), 10u);
  EXPECT_THAT(std::vector<std::string>(words.begin(), words.begin() + 7),
              ElementsAre("RS 7=0", "RS 14=0", "RS 23=4", "RS 15=1", "RS 25=5", "RS 24=0",
                          "RS 22=1"));
  EXPECT_NE(std::find(words.begin(), words.end(), "Blend 06250625"), words.end());
  EXPECT_EQ(words.back(), "SS 0:7=0");  // mip filter none, the last of End2D
  EXPECT_NE(std::find(words.begin(), words.end(), "Blend 01220122"), words.end());
  list->Release();
}

TEST_F(SpriteListTest, AHiddenNodesChildrenAreStillDrawn) {
  EmsWriter writer;
  const int32_t s = writer.AddSprite(Quad("q"));
  const int32_t root = writer.AddElement("root", kNodeHidden, s);
  writer.AddElement("child", 0, s, root);
  writer.AddElement("child2", 0, s, root);
  nodes.push_back(CreateLayoutNode(Bind(writer), 0, nullptr));
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, 0, 0.0f);
  list->Update(1, kMatchAny);
  list->Draw(core, 1, kMatchAny, kSortListOrder);
  // The hidden root's quad is skipped, while its two children join one strip.
  EXPECT_THAT(Draws(), ElementsAre("DrawUP 5 prims=8 stride=28"));
  list->Release();
}

TEST_F(SpriteListTest, AStartDelayHoldsTheNodeForItsFrames) {
  Build(Roots({1}));
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, 0, 30.0f);
  // Twenty-nine updates fall inside the 30-frame delay, so the draws record nothing.
  for (int i = 0; i < 29; ++i) {
    list->Update(1, kMatchAny);
    list->Draw(core, 1, kMatchAny, kSortListOrder);
  }
  EXPECT_TRUE(Draws().empty());
  list->Update(1, kMatchAny);  // the 30th: the delay is served, the node not yet updated
  EXPECT_EQ(nodes[0]->GetSprite()->GetTrack(kTrackColor).frame, 0);
  list->Update(1, kMatchAny);
  // The next update advances the track by one frame, which is 1 << 16 in 16.16.
  EXPECT_EQ(nodes[0]->GetSprite()->GetTrack(kTrackColor).frame, 1 << 16);
  list->Draw(core, 1, kMatchAny, kSortListOrder);
  EXPECT_EQ(Draws().size(), 1u);
  list->Release();
}

TEST_F(SpriteListTest, MatchKindsSelectByMask) {
  Build(Roots({1, 1, 1, 1}));
  SpriteList* list = SpriteList::Create();
  // Entry masks are n0 = 1, n1 = 3, n2 = 4 and n3 = 6.
  const uint32_t masks[] = {0x1, 0x3, 0x4, 0x6};
  for (int i = 0; i < 4; ++i) list->Add(nodes[i], masks[i], 0, 0.0f);
  auto selected = [&](uint32_t mask, int32_t match) {
    std::string names;
    list->ForEachSelected(mask, match, [&](LayoutNode* node) { names += node->GetName(); });
    return names;
  };
  // kMatchAny selects masks sharing a bit with 2: 3 and 6.
  EXPECT_EQ(selected(0x2, kMatchAny), "n1n3");
  // kMatchWithin selects masks lying wholly inside 3: 1 and 3, but not 4 or 6.
  EXPECT_EQ(selected(0x3, kMatchWithin), "n0n1");
  EXPECT_EQ(selected(0x6, kMatchEqual), "n3");
  // kMatchAll selects every entry whatever its mask.
  EXPECT_EQ(selected(0, kMatchAll), "n0n1n2n3");
  // This removes masks sharing bit 4, that is n2 (4) and n3 (6).
  list->Remove(0x4, kMatchAny);
  EXPECT_EQ(list->Count(), 2);
  list->RemoveObject(nodes[0]);
  EXPECT_EQ(selected(0, kMatchAll), "n1");
  EXPECT_TRUE(list->IsFinished(0x8, kMatchAny));  // nothing selected
  list->Release();
}

TEST_F(SpriteListTest, AddingTwiceWithTheOnceFlagKeepsOneEntry) {
  Build(Roots({1}));
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, kEntryOnce, 0.0f);
  // A second add with kEntryOnce is ignored when the node is already in the list.
  list->Add(nodes[0], 1, kEntryOnce, 0.0f);
  EXPECT_EQ(list->Count(), 1);
  // Without the flag, the same node gets a second entry.
  list->Add(nodes[0], 1, 0, 0.0f);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_TRUE(list->Contains(nodes[0]));
  list->Release();
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  // Releasing the list returns both entries to the pool.
  EXPECT_EQ(stats.entriesInUse, 0);
}

TEST_F(SpriteListTest, AnEntryFlaggedToGoLeavesWhenItsNodeHasFinished) {
  Build(Roots({1}));  // one constant track of length 1
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, kEntryRemoveWhenFinished, 0.0f);
  list->Update(1, kMatchAny);  // frame 1: the track reaches its end
  EXPECT_EQ(list->Count(), 1);
  list->Update(1, kMatchAny);  // finished
  EXPECT_EQ(list->Count(), 1);
  list->Update(1, kMatchAny);  // removed, not updated
  EXPECT_EQ(list->Count(), 0);
  list->Release();
}

TEST_F(SpriteListTest, DepthSortsLetTheRightHandSpriteWinTies) {
  const LayoutData* data = Roots({1, 1, 1, 1, 1}, {0, 0, 0, 0, 0});
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 5; ++i) sprites.push_back(CreateSprite(data, i, nullptr));
  for (Sprite* s : sprites) Manager().AppendToDraw(s);
  // With all depths equal, a descending sort reverses append order, so the last appended sprite
  // comes first.
  Manager().SortDraw(kSortDepthDescending);
  EXPECT_EQ(Manager().DrawArray()[0], sprites[4]);
  EXPECT_EQ(Manager().DrawArray()[1], sprites[3]);
  EXPECT_EQ(Manager().DrawArray()[4], sprites[0]);
  // The draw array is cleared before its sprites are released.
  Manager().ClearDraw();
  for (Sprite* s : sprites) s->Release();

  const LayoutData* deep = Roots({1, 1, 1, 1}, {2, 5, 1, 3});
  sprites.clear();
  for (int i = 0; i < 4; ++i) sprites.push_back(CreateSprite(deep, i, nullptr));
  for (Sprite* s : sprites) Manager().AppendToDraw(s);
  Manager().SortDraw(kSortDepthDescending);
  // Depths 2, 5, 1 and 3 sort descending as s1 first and s2 last, and ascending the other way
  // round.
  EXPECT_EQ(Manager().DrawArray()[0], sprites[1]);
  EXPECT_EQ(Manager().DrawArray()[3], sprites[2]);
  Manager().SortDraw(kSortDepthAscending);
  EXPECT_EQ(Manager().DrawArray()[0], sprites[2]);
  EXPECT_EQ(Manager().DrawArray()[3], sprites[1]);
  Manager().ClearDraw();
  for (Sprite* s : sprites) s->Release();
}

TEST_F(SpriteListTest, FrameSpeedAndFlagOperationsReachTheSelectedNodes) {
  Build(Roots({1, 1}));
  SpriteList* list = SpriteList::Create();
  list->Add(nodes[0], 1, 0, 0.0f);
  list->Add(nodes[1], 2, 0, 0.0f);
  // Each call reaches only the entries whose mask matches: frame goes to node 0 and speed to node
  // 1.
  list->SetFrameInt(5, 1, kMatchAny);
  list->SetSpeedFloat(0.5f, 2, kMatchAny);
  list->SetFlag(kNodeHidden, true, 2, kMatchAny);
  EXPECT_EQ(nodes[0]->GetSprite()->GetTrack(0).frame, 5 << 16);
  EXPECT_EQ(nodes[1]->GetSprite()->GetTrack(0).frame, 0);
  // Speed 0.5 in 16.16 fixed point is 0x8000.
  EXPECT_EQ(nodes[1]->GetSprite()->GetTrack(0).speed, 0x8000);
  EXPECT_NE(nodes[1]->GetFlags() & kNodeHidden, 0u);
  list->AddFrameRatio(0.5f, 1, kMatchAny);  // half of the record length 60
  // 5 + 30 = 35 frames, read back as 35 << 16.
  EXPECT_EQ(nodes[0]->GetSprite()->GetTrack(0).frame, 35 << 16);
  list->Release();
}

struct CombineCase {
  const char* what;
  uint32_t parentFlags;
  // The expected parent values after Combine, for each parent flag.
  float x, y, scale, rotation, r;
  uint32_t add;
};

TEST(SpriteTransformTest, CombineFollowsTheParentFlags) {
  SpriteTransform child;
  child.x = 10, child.y = 0, child.positionScaleX = 2, child.sizeScaleX = 3, child.rotation = 30;
  child.r = 0.5f, child.addColor = 0x80F00010u, child.flags = 0x10;
  const CombineCase cases[] = {
      {"multiply and add", 0, 20, 0, 6, 120, 0.25f, 0xFFFF0020u},
      {"fixed keeps the position", kTransformFixed, 0, 0, 6, 120, 0.25f, 0xFFFF0020u},
      {"absolute sets the position", kTransformAbsolute, 10, 0, 6, 120, 0.25f, 0xFFFF0020u},
      {"keep scales", kTransformKeepScale, 20, 0, 2, 90, 0.25f, 0xFFFF0020u},
      {"replace scales", kTransformReplaceScale, 20, 0, 3, 30, 0.25f, 0xFFFF0020u},
      {"keep colour", kTransformKeepColor, 20, 0, 6, 120, 0.5f, 0x80100010u},
      {"replace colour", kTransformReplaceColor, 20, 0, 6, 120, 0.5f, 0x80F00010u},
  };
  for (const CombineCase& c : cases) {
    SpriteTransform parent;
    parent.flags = c.parentFlags;
    parent.positionScaleX = 2, parent.sizeScaleX = 2, parent.rotation = 90;
    parent.r = 0.5f, parent.addColor = 0x80100010u;
    parent.Combine(child);
    // The child position (10, 0) scaled by 2 and turned by 90 degrees lands at (0, 20).
    const float x = c.parentFlags == 0 || c.parentFlags >= kTransformKeepColor ? 0.0f : c.x;
    const float y = c.parentFlags == kTransformFixed ? 0.0f
                    : c.parentFlags == kTransformAbsolute ? 0.0f : 20.0f;
    // Absolute takes the child's x of 10 as is; y is not checked in that case.
    if (c.parentFlags == kTransformAbsolute) {
      EXPECT_FLOAT_EQ(parent.x, 10.0f) << c.what;
    } else {
      EXPECT_NEAR(parent.x, x, 1e-4f) << c.what;
      EXPECT_NEAR(parent.y, y, 1e-4f) << c.what;
    }
    EXPECT_FLOAT_EQ(parent.sizeScaleX, c.scale) << c.what;
    EXPECT_FLOAT_EQ(parent.rotation, c.rotation) << c.what;
    EXPECT_FLOAT_EQ(parent.r, c.r) << c.what;
    EXPECT_EQ(parent.addColor, c.add) << c.what;
    // The child's own flag bit 0x10 is always ORed into the parent's flags.
    EXPECT_EQ(parent.flags, c.parentFlags | 0x10) << c.what;
  }
}

TEST(SpriteTransformTest, ApplyHonoursOffsetOnlyAbsoluteAndNoScale) {
  SpriteTransform t;
  t.x = 100, t.y = 50, t.positionScaleX = 2, t.positionScaleY = 2, t.offsetX = 1, t.offsetY = 2;
  float x = 10, y = 10, z = 0;
  t.Apply(&x, &y, &z);
  // x = 100 + 2 * 10 + 1 = 121 and y = 50 + 2 * 10 + 2 = 72.
  EXPECT_FLOAT_EQ(x, 121.0f);
  EXPECT_FLOAT_EQ(y, 72.0f);
  t.flags = kTransformNoScale;
  x = 10, y = 10;
  t.Apply(&x, &y, &z);
  // With no scale, x = 100 + 10 + 1 = 111.
  EXPECT_FLOAT_EQ(x, 111.0f);
  t.flags = kTransformAbsolute;
  x = 10, y = 10;
  t.Apply(&x, &y, &z);
  // Absolute ignores the point: 100 + 1 = 101.
  EXPECT_FLOAT_EQ(x, 101.0f);
  t.flags = kTransformOffsetOnly;
  x = 10, y = 10;
  t.Apply(&x, &y, &z);
  // Offset only adds just the offsets: 10 + 1 = 11 and 10 + 2 = 12.
  EXPECT_FLOAT_EQ(x, 11.0f);
  EXPECT_FLOAT_EQ(y, 12.0f);
}

TEST_F(SpriteListTest, TheTransformStackPushesCopiesAndNeverPopsItsBottom) {
  EXPECT_EQ(Manager().TransformDepth(), 1);
  Manager().TopTransform().x = 3.0f;
  SpriteTransform& pushed = Manager().PushTransform();
  // A push copies the current top, so the new entry starts with x 3.
  EXPECT_FLOAT_EQ(pushed.x, 3.0f);
  pushed.x = 9.0f;
  Manager().PopTransform();
  EXPECT_FLOAT_EQ(Manager().TopTransform().x, 3.0f);
  // A pop at depth 1 is ignored, so the bottom entry always stays.
  Manager().PopTransform();
  EXPECT_EQ(Manager().TransformDepth(), 1);
  for (int i = 0; i < 40; ++i) Manager().PushTransform();
  EXPECT_EQ(Manager().TransformDepth(), 41);
  for (int i = 0; i < 40; ++i) Manager().PopTransform();
  EXPECT_EQ(Manager().TransformDepth(), 1);
  // Puts the bottom transform's x back to 0, since the manager is a shared instance.
  Manager().TopTransform().x = 0.0f;
}

TEST_F(SpriteListTest, ManagerSettingsAndDefaults) {
  ScreenRect rect;
  Manager().GetScreenRect(&rect);
  EXPECT_FLOAT_EQ(rect.width, 1280.0f);
  // The default width of 1280 gives 0.5 * 2 / 1280 - 1 in the projection.
  EXPECT_FLOAT_EQ(Manager().Projection().m[0][3], 0.5f * 2.0f / 1280.0f - 1.0f);
  Manager().SetFrameStep(1.5f);
  // 1.5 in 16.16 fixed point is 0x18000.
  EXPECT_EQ(Manager().GetFrameStepFixed(), 0x18000);
  // The fraction is read with the factor 1 / 65535.
  EXPECT_FLOAT_EQ(Manager().GetFrameStep(), 1.0f + 0x8000 * 0.000015259022f);
  EXPECT_EQ(Manager().GetFilter(256), nullptr);
  // Filter ids outside the 256 slots give null.
  EXPECT_EQ(Manager().GetFilter(-1), nullptr);
  Manager().SetDefaultTechnique(12, kSpriteKindFill);
  EXPECT_EQ(Manager().GetDefaultTechnique(kSpriteKindFill), 12);
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  EXPECT_EQ(stats.spriteCapacity, 1024);
  EXPECT_EQ(stats.entryCapacity, 256);
  EXPECT_EQ(stats.drawCapacity, 512);
  EXPECT_EQ(stats.transformCapacity, 32);
  EXPECT_EQ(stats.filterSlots, 256);
  Manager().SetScreenForDisplay(640, 480);
  Manager().GetScreenRect(&rect);
  // 640 x 480 is scaled by 720 / 480 = 1.5, so width becomes 960 and the offset 0.75.
  EXPECT_FLOAT_EQ(rect.width, 960.0f);
  EXPECT_FLOAT_EQ(rect.offsetX, 0.75f);
  // The right anchor is 960 - 1280 = -320, and the centre anchor is half of that.
  EXPECT_FLOAT_EQ(Manager().AnchorRight(), -320.0f);
  EXPECT_FLOAT_EQ(Manager().AnchorCentreX(), -160.0f);
  Manager().SetScreenForDisplay(1280, 720);
  Manager().GetScreenRect(&rect);
  EXPECT_FLOAT_EQ(rect.width, 1280.0f);
  // A 1280 x 720 display fills the default width, so the right anchor is 0.
  EXPECT_FLOAT_EQ(Manager().AnchorRight(), 0.0f);
}

}  // namespace
