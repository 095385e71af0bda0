// Layout data, node trees and whole layouts: lookup by name over 32 characters, clones, anchors,
// hidden nodes, digit displays, and damaged ".ems" data rejected at bind.
#include <cstring>

#include "SpriteFixture.h"
#include "graphics/2d/SpritePackage.h"
#include "tools/datagen/ByteWriter.h"

using datagen::EmsSpriteDesc;
using datagen::EmsWriter;
using datagen::PositionKey;

namespace {

// The fixture starts the sprite manager for each test and keeps every bound byte buffer in bytes_
// so that node data stays readable while nodes exist.
class LayoutTest : public SpriteTest {};

// 3 roots and 7 children; the last child (element 9) is cut off from its parent afterwards.
datagen::Bytes TenElements() {
  EmsWriter writer;
  // The indices of a and b are kept so that children can be attached to them by parent index.
  const int32_t a = writer.AddElement("a", 0, -1);
  const int32_t b = writer.AddElement("b", 0, -1);
  writer.AddElement("c", 0, -1);
  // The six children a0..a5 become elements 3..8 under element 0, in that order.
  for (int i = 0; i < 6; ++i) writer.AddElement("a" + std::to_string(i), 0, -1, a);
  // "lost" becomes element 9 and b's only child; the patch below cuts the link that reaches it.
  writer.AddElement("lost", 0, -1, b);
  datagen::Bytes bytes = writer.Build();
  // Element 9 ("lost") is b's only child: clear b's first-child link.
  const uint32_t elementTable = datagen::ReadU32(bytes.data() + 20);
  // The table holds one u32 record offset per element, so +4 is element 1, b.
  const uint32_t recordB = datagen::ReadU32(bytes.data() + elementTable + 4);
  // Offset +4 of a record is the first-child link, and zero there means no child, so "lost" stays
  // in the element table but no root reaches it.
  std::memset(bytes.data() + recordB + 4, 0, 4);
  return bytes;
}

TEST_F(LayoutTest, ElementsNotReachedFromARootHaveNoNode) {
  // The buffer goes into the fixture's bytes_ so that it outlives the LayoutData bound to it.
  bytes_.push_back(TenElements());
  LayoutData data;
  // An unreachable element is not damage, so Bind still succeeds.
  ASSERT_EQ(data.Bind(bytes_.back().data(), static_cast<uint32_t>(bytes_.back().size())), kOk);
  Layout* layout = CreateLayout(&data, nullptr);
  ASSERT_NE(layout, nullptr);
  // The count covers all 10 elements, but GetNode(9) is null because no node was built for the
  // orphan, and 10 is past the end.
  EXPECT_EQ(layout->GetNodeCount(), 10);
  EXPECT_EQ(layout->GetRootCount(), 3);
  EXPECT_EQ(layout->GetNode(9), nullptr);
  EXPECT_EQ(layout->GetNode(10), nullptr);
  ASSERT_NE(layout->FindNode("a3"), nullptr);
  // a3 hangs under element 0, which is the node for "a".
  EXPECT_EQ(layout->FindNode("a3")->GetParent(), layout->GetNode(0));
  // The index lookup goes through the element names, so it still finds the orphan at 9.
  EXPECT_EQ(layout->FindNodeIndex("lost"), 9);
  EXPECT_EQ(layout->FindNode("nothing"), nullptr);
  EXPECT_EQ(layout->GetNode(0)->GetChildCount(), 6);
  EXPECT_STREQ(layout->GetNode(0)->GetChild(5)->GetName(), "a5");
  // Child index 6 is past the six children and gives null.
  EXPECT_EQ(layout->GetNode(0)->GetChild(6), nullptr);
  layout->Release();
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  // Releasing the layout returns every pooled node it took, including the nine that were built.
  EXPECT_EQ(stats.nodesInUse, 0);
}

TEST_F(LayoutTest, NamesCompareOverExactly32Characters) {
  // The two names share their first 32 characters and differ only in the 33rd.
  const std::string long1 = std::string(32, 'x') + "1";
  const std::string long2 = std::string(32, 'x') + "2";
  EmsWriter writer;
  writer.AddElement("abc", 0, -1);
  writer.AddElement(long1, 0, -1);
  const LayoutData* data = Bind(writer);
  // "ab" is a prefix of "abc" but does not match; only a full name does.
  EXPECT_EQ(LayoutFindElement(data, "ab"), -1);
  EXPECT_EQ(LayoutFindElement(data, "abc"), 0);
  // long2 finds long1 at index 1 because only the first 32 characters are compared; -1 means not
  // found.
  EXPECT_EQ(LayoutFindElement(data, long2.c_str()), 1);
}

TEST_F(LayoutTest, AClonedSubtreeHasItsOwnNodesAndParents) {
  EmsWriter writer;
  const int32_t s = writer.AddSprite(Quad("q"));
  const int32_t root = writer.AddElement("root", 0, s);
  const int32_t mid = writer.AddElement("mid", 0, s, root);
  writer.AddElement("leaf", 0, s, mid);
  const LayoutData* data = Bind(writer);
  // This builds root, mid and leaf: three nodes and three sprites from the pool.
  LayoutNode* node = CreateLayoutNodeByName(data, "root", nullptr);
  ASSERT_NE(node, nullptr);
  LayoutNode* copy = node->Clone();
  ASSERT_NE(copy, nullptr);
  LayoutNode* leaf = copy->FindDescendant("leaf");
  ASSERT_NE(leaf, nullptr);
  // The clone's leaf is a separate object, not shared with the source tree.
  EXPECT_NE(leaf, node->FindDescendant("leaf"));
  EXPECT_EQ(leaf->GetParent(), copy->FindChild("mid"));
  EXPECT_EQ(copy->FindChild("mid")->GetParent(), copy);
  EXPECT_EQ(copy->FindChild("leaf"), nullptr);  // not a direct child
  // Each cloned node also gets its own sprite.
  EXPECT_NE(leaf->GetSprite(), node->FindDescendant("leaf")->GetSprite());
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  // 6 is the 3 original nodes plus the 3 clones, and the same holds for sprites.
  EXPECT_EQ(stats.nodesInUse, 6);
  EXPECT_EQ(stats.spritesInUse, 6);
  copy->Release();
  node->Release();
  Manager().GetPoolStats(&stats);
  EXPECT_EQ(stats.nodesInUse, 0);
  // Releasing each root frees its whole subtree, so both counts return to 0.
  EXPECT_EQ(stats.spritesInUse, 0);
}

TEST_F(LayoutTest, ARightAnchoredNodeOnA640ScreenMovesBy640) {
  EmsWriter writer;
  EmsSpriteDesc sprite = Quad("q");
  // The quad's constant position is (700, 100) before anchoring.
  sprite.tracks[kTrackPosition] = datagen::ConstantTrack(PositionKey(0, 0, 700, 100));
  const int32_t s = writer.AddSprite(sprite);
  writer.AddElement("right", kNodeAnchorRight | kNodeAnchorTop, s);
  writer.AddElement("centre", 0, s);
  const LayoutData* data = Bind(writer);
  // A 640 x 480 screen gives the anchor offsets used below.
  ScreenRect rect{640, 480, 0.5f, 0.5f};
  Manager().SetScreenRect(&rect);
  LayoutNode* right = CreateLayoutNode(data, 0, nullptr);
  LayoutNode* centre = CreateLayoutNode(data, 1, nullptr);
  right->Update();
  centre->Update();
  // The right anchor moves x by -640, so 700 - 640 = 60; the top anchor leaves y at 100.
  EXPECT_FLOAT_EQ(right->GetSprite()->GetScreenX(), 60.0f);
  EXPECT_FLOAT_EQ(right->GetSprite()->GetScreenY(), 100.0f);
  // Centre anchors: (-640 + 0) / 2 and (-240 + 0) / 2.
  EXPECT_FLOAT_EQ(centre->GetSprite()->GetScreenX(), 380.0f);
  EXPECT_FLOAT_EQ(centre->GetSprite()->GetScreenY(), -20.0f);
  right->Release();
  centre->Release();
}

TEST_F(LayoutTest, ANodeTransformAndTheSpriteChildTransformMoveTheChildren) {
  EmsWriter writer;
  EmsSpriteDesc parent = Quad("parent");
  // The parent's child-position track (100, 50) offsets the sprites of its children.
  parent.tracks[kTrackChildPosition] = datagen::ConstantTrack(PositionKey(0, 0, 100, 50));
  const int32_t p = writer.AddSprite(parent);
  const int32_t c = writer.AddSprite(Quad("child"));
  const int32_t root = writer.AddElement("root", 0, p);
  writer.AddElement("child", 0, c, root);
  const LayoutData* data = Bind(writer);
  LayoutNode* node = CreateLayoutNode(data, 0, nullptr);
  // With kNodeOwnTransform the node's own transform takes part in the update; here it sets x 7 and
  // alpha 0.5.
  node->AddFlags(kNodeOwnTransform);
  node->GetTransform().x = 7.0f;
  node->GetTransform().a = 0.5f;
  node->Update();
  const Sprite* child = node->GetChild(0)->GetSprite();
  // The child lands at 7 + 100 = 107 and 0 + 50 = 50, because its own position is 0.
  EXPECT_FLOAT_EQ(child->GetScreenX(), 107.0f);
  EXPECT_FLOAT_EQ(child->GetScreenY(), 50.0f);
  // Alpha 0.5 of 255 reaches the top byte of each vertex colour as 127.
  EXPECT_EQ(child->GetQuad()[0].color >> 24, 127u);
  // Update pushes and pops in pairs, so only the bottom transform remains afterwards.
  EXPECT_EQ(Manager().TransformDepth(), 1);
  node->Release();
}

TEST_F(LayoutTest, IsFinishedOfAnEmptyNodeIsTrue) {
  EmsWriter writer;
  writer.AddElement("empty", 0, -1);
  // The element has no sprite (-1), so nothing can still be running.
  LayoutNode* node = CreateLayoutNode(Bind(writer), 0, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->IsFinished());
  node->Release();
}

TEST_F(LayoutTest, AnIndexOutOfRangeBuildsNothing) {
  EmsWriter writer;
  writer.AddElement("one", 0, -1);
  const LayoutData* data = Bind(writer);
  // Index 1 is past the only element and -1 is negative; neither call builds a node.
  EXPECT_EQ(CreateLayoutNode(data, 1, nullptr), nullptr);
  EXPECT_EQ(CreateLayoutNode(data, -1, nullptr), nullptr);
  EXPECT_EQ(CreateLayoutNodeByName(data, "two", nullptr), nullptr);
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  // Failed builds leave no node taken from the pool.
  EXPECT_EQ(stats.nodesInUse, 0);
}

// Digit nodes 0..4 under one parent, each sprite's frame being its digit.
struct NumberCase {
  // value is the number shown; minimum is how many digits always show; maximum is how many
  // children are written at all.
  uint32_t value;
  int32_t minimum, maximum;
  // When set, digits past both the value's length and the minimum are hidden; when clear, they
  // show 0.
  bool hide;
  // Expected frame of children d0..d4, units first.
  int32_t frames[5];  // -1: hidden
};

TEST_F(LayoutTest, LayoutSetNumberShowsDigitsUnitsFirst) {
  EmsWriter writer;
  const int32_t s = writer.AddSprite(Quad("digit"));
  const int32_t root = writer.AddElement("number", 0, -1);
  for (int i = 0; i < 5; ++i) writer.AddElement("d" + std::to_string(i), 0, s, root);
  const LayoutData* data = Bind(writer);
  // 7 with minimum 3 shows 7,0,0 and hides d3 and d4; a value of 0 with minimum 0 hides even the
  // units; 40 with hide off fills d2..d4 with 0.
  const NumberCase cases[] = {
      {7, 3, 5, true, {7, 0, 0, -1, -1}},
      {123456, 1, 4, false, {6, 5, 4, 3, 9}},  // child 4 beyond the maximum keeps its frame
      {0, 0, 5, true, {-1, -1, -1, -1, -1}},
      {40, 1, 5, false, {0, 4, 0, 0, 0}},
  };
  for (const NumberCase& c : cases) {
    // A fresh node for each case keeps hidden flags from the previous case out of the result.
    LayoutNode* node = CreateLayoutNode(data, 0, nullptr);
    // Child 4 is preset to 9 so that a digit left untouched past the maximum can be told apart.
    node->GetChild(4)->SetFrameInt(9);
    LayoutSetNumber(node, c.value, c.minimum, c.maximum, c.hide);
    for (int i = 0; i < 5; ++i) {
      LayoutNode* digit = node->GetChild(i);
      if (c.frames[i] < 0) {
        EXPECT_NE(digit->GetFlags() & kNodeHidden, 0u) << c.value << " digit " << i;
      } else {
        EXPECT_EQ(digit->GetFlags() & kNodeHidden, 0u) << c.value << " digit " << i;
        // Frames are 16.16 fixed point, so digit 6 is expected as 6 << 16.
        EXPECT_EQ(digit->GetSprite()->GetTrack(0).frame, c.frames[i] << 16) << c.value << " digit " << i;
      }
    }
    node->Release();
  }
  // A null node must be accepted without any effect.
  LayoutSetNumber(nullptr, 1, 1, 1, true);
}

// A layout written byte by byte: one root "hand" with a sprite "quad" whose position track has
// two linear keys, frame 0 at (10, 20) and frame 4 at (30, 20).
std::vector<uint8_t> HandMadeEms() {
  // The buffer is all zeros, so unset links stay 0 and the 4-byte names below end with a zero
  // byte.
  std::vector<uint8_t> b(320, 0);
  // Both helpers write 4 bytes in host byte order at a byte offset.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto putf = [&](size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  put(12, 1);    // elements
  put(16, 1);    // roots
  put(20, 32);   // element table
  put(24, 1);    // sprites
  put(28, 36);   // sprite table
  put(32, 40);   // element 0 at 40
  put(36, 104);  // sprite 0 at 104
  put(40 + 16, 104);  // element: sprite record
  std::memcpy(&b[40 + 32], "hand", 4);
  put(104 + 4, 184);  // sprite: group 1
  put(104 + 28, 8);   // length 8 (s16)
  // The sprite rect runs from -4 to 4 on both axes.
  putf(104 + 32, -4), putf(104 + 36, -4), putf(104 + 40, 4), putf(104 + 44, 4);
  std::memcpy(&b[104 + 48], "quad", 4);
  // The low 16 bits hold the key count and the high 16 bits the track length.
  put(184 + 8, 2 | 8 << 16);  // position track: 2 keys, length 8
  put(184 + 24, 216);         // keys
  put(184 + 28, 224);         // values
  // The low 16 bits hold the key's frame and the high 16 bits its interpolation kind.
  put(216, 0 | 1 << 16);      // key 0: frame 0, linear
  put(220, 4 | 1 << 16);      // key 1: frame 4, linear
  // Value records are 32 bytes apart: key 0's at 224 and key 1's at 256.
  putf(224, 10), putf(228, 20), putf(236, 1);
  putf(256, 30), putf(260, 20), putf(268, 1);
  return b;
}

TEST_F(LayoutTest, AHandMadeLayoutBindsAndAnimates) {
  std::vector<uint8_t> bytes = HandMadeEms();
  LayoutData data;
  ASSERT_EQ(data.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kOk);
  LayoutNode* node = CreateLayoutNodeByName(&data, "hand", nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->GetSprite(), nullptr);
  EXPECT_STREQ(node->GetSprite()->GetName(), "quad");
  // One update moves to frame 1, so x = 10 + (30 - 10) * 1 / 4 = 15.
  node->Update();
  EXPECT_FLOAT_EQ(node->GetSprite()->GetScreenX(), 15.0f);
  // Corner 3 is the position plus the rect's (4, 4), giving 15 + 4 = 19 and 20 + 4 = 24.
  EXPECT_FLOAT_EQ(node->GetSprite()->GetQuad()[3].x, 19.0f);
  EXPECT_FLOAT_EQ(node->GetSprite()->GetQuad()[3].y, 24.0f);
  node->Release();
}

struct Damage {
  const char* what;
  // at is the byte offset overwritten, with value as a 4-byte word.
  size_t at;
  uint32_t value;
};

TEST_F(LayoutTest, DamagedLayoutDataFailsItsBind) {
  // Examples: an element table at 400 lies past the 320 bytes; a child link of 40 is the record's
  // own offset; a sibling of 44 is not the start of any record; 0xFFFF in the low half is a key
  // count read as negative.
  const Damage damages[] = {
      {"negative element count", 12, 0xFFFFFFFFu},
      {"more roots than elements", 16, 2},
      {"element table past the end", 20, 400},
      {"sprite table offset into the header", 28, 2},
      {"element record past the end", 32, 300},
      {"element own index out of range", 40 + 20, 5},
      {"sprite link to no sprite record", 40 + 16, 100},
      {"child link to itself", 40 + 4, 40},
      {"sibling of a root pointing at no element", 40 + 8, 44},
      {"track group past the end", 104 + 4, 310},
      {"key count past the end", 184 + 8, 200 | 8 << 16},
      {"negative key count", 184 + 8, 0xFFFF | 8 << 16},
      {"values past the end", 184 + 28, 300},
      {"sprite own index out of range", 104 + 20, 1},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bytes = HandMadeEms();
    // Each case damages a fresh, valid copy in exactly one word.
    std::memcpy(&bytes[d.at], &d.value, 4);
    LayoutData data;
    EXPECT_EQ(data.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kErrBadData) << d.what;
    // A failed bind leaves the data unbound, and CreateLayout then refuses it.
    EXPECT_FALSE(data.IsBound()) << d.what;
    EXPECT_EQ(CreateLayout(&data, nullptr), nullptr) << d.what;
  }
  std::vector<uint8_t> bytes = HandMadeEms();
  LayoutData data;
  // 200 bytes cut off the keys at 216 and the values at 224, and 16 bytes cut into the header
  // itself.
  EXPECT_EQ(data.Bind(bytes.data(), 200), kErrBadData);
  EXPECT_EQ(data.Bind(bytes.data(), 16), kErrBadData);
  EXPECT_EQ(data.Bind(nullptr, 320), kErrBadData);
}

TEST_F(LayoutTest, SiblingCyclesAndTreesDeeperThanTheStackAreRejected) {
  EmsWriter deep;
  int32_t parent = deep.AddElement("n0", 0, -1);
  // This builds a chain of kLayoutMaxDepth + 1 nested elements, one level deeper than allowed.
  for (int i = 1; i <= kLayoutMaxDepth; ++i) parent = deep.AddElement("n" + std::to_string(i), 0, -1, parent);
  datagen::Bytes bytes = deep.Build();
  LayoutData data;
  EXPECT_EQ(data.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kErrBadData);

  EmsWriter cycle;
  const int32_t root = cycle.AddElement("r", 0, -1);
  cycle.AddElement("x", 0, -1, root);
  cycle.AddElement("y", 0, -1, root);
  bytes = cycle.Build();
  // The same LayoutData is rebound, first with a valid tree so that only the patch differs.
  ASSERT_EQ(data.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kOk);
  // y's next sibling back to x.
  const uint32_t table = datagen::ReadU32(bytes.data() + 20);
  const uint32_t x = datagen::ReadU32(bytes.data() + table + 4);
  const uint32_t y = datagen::ReadU32(bytes.data() + table + 8);
  // Links hold record byte offsets, so writing x's offset into y's sibling field at +8 makes x and
  // y loop.
  std::memcpy(bytes.data() + y + 8, &x, 4);
  EXPECT_EQ(data.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kErrBadData);
}

}  // namespace
