// Trails: the "#BTR" check, instance capacity and pool, mirroring, recording by interval, ageing
// and finishing, the origin, and the vertices of the strip, worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "graphics/view/Camera.h"
#include "tests/support/ByteFields.h"
#include "tools/datagen/BtrWriter.h"

namespace {

using datagen::BtrItemSpec;

// A character whose body point i sits at (i, 0, 0) plus its position, with identity matrices.
class FakeOwner : public BattleEntity {
 public:
  int32_t GetKind() override { return 0; }
  int32_t GetPlayerIndex() override { return 0; }
  const Vec4* GetPointPosition(int32_t i) override {
    point_ = Vec4{static_cast<float>(i) + position.x, position.y, position.z, 1};
    return &point_;
  }
  int32_t GetMirroredPartIndex(int32_t part) override { return part + 1; }
  int32_t IsMirrored() override { return mirrored; }
  Vec4 position{0, 0, 0, 1};
  int32_t mirrored = 0;

 private:
  Vec4 point_{};
};

struct Trails {
  TrailGenerator generator;
  FakeOwner owner;
  Camera* camera = new Camera;
  std::vector<std::vector<uint8_t>> data;
  Trails() {
    camera->eye = Vec4{0, 0, -5, 1};
    camera->interest = Vec4{0, 0, 0, 1};
    generator.frameStepOf = [](BattleEntity*) { return 1.0f; };
  }
  ~Trails() { camera->Delete(); }
  TrailInstance* Create(std::vector<BtrItemSpec> items, int32_t percent = 0) {
    data.push_back(datagen::WriteBtr(items));
    const std::vector<uint8_t>& d = data.back();
    EXPECT_EQ(CheckTrailData(d.data(), static_cast<uint32_t>(d.size())), kOk);
    return generator.CreateInstance(reinterpret_cast<const TrailHeader*>(d.data()), &owner, percent);
  }
};

BtrItemSpec Item(float duration, float life) {
  BtrItemSpec item;
  item.duration = duration;
  item.life = life;
  item.node1 = 2;
  item.node2 = 1;
  return item;
}

// By hand: header, one item at 20 with one layer at item offset 192 (mode 2, one key).
std::vector<uint8_t> HandMadeTrail() {
  std::vector<uint8_t> b(20 + 192 + 28 + 20, 0);
  std::memcpy(b.data(), "#BTR", 4);
  b[4] = 0xFE;
  b[5] = 0xFF;
  Put32(b, 12, 1);
  Put32(b, 16, 20);
  PutF(b, 20 + 152, 10.0f);  // duration
  PutF(b, 20 + 156, 10.0f);  // life
  b[20 + 162] = 1;           // one layer
  Put32(b, 20 + 164, 192);
  const size_t layer = 20 + 192;
  b[layer + 10] = 2;               // key table
  b[layer + 12 + 10] = 1;          // one key
  Put32(b, layer + 12 + 12, 16);   // right after the table
  return b;
}

}  // namespace

TEST(TrailDataTest, AHandMadeBlockPassesAndFaultsAreRefused) {
  const std::vector<uint8_t> good = HandMadeTrail();
  EXPECT_EQ(CheckTrailData(good.data(), static_cast<uint32_t>(good.size())), kOk);
  for (size_t size = 0; size < good.size(); size += 4) {
    EXPECT_EQ(CheckTrailData(good.data(), static_cast<uint32_t>(size)), kErrBadData) << size;
  }
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int bytes;
  } cases[] = {
      {"version", 4, 0xFFFF, 2},
      {"negative count", 12, 0xFFFFFFFFu, 4},
      {"items past the end", 12, 2, 4},
      {"three layers", 20 + 162, 3, 2},
      {"layer offset 0", 20 + 164, 0, 4},
      {"negative duration", 20 + 152, 0xBF800000u, 4},
      {"negative life", 20 + 156, 0xBF800000u, 4},
      {"too many subdivisions", 20 + 160, 65, 2},
      {"keys past the end", 20 + 192 + 12 + 10, 2, 2},
      {"key offset 0", 20 + 192 + 12 + 12, 0, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    std::memcpy(&bad[c.at], &c.value, static_cast<size_t>(c.bytes));
    EXPECT_EQ(CheckTrailData(bad.data(), static_cast<uint32_t>(bad.size())), kErrBadData) << c.name;
  }
}

TEST(TrailGeneratorTest, CapacityFromDurationLifeAndPercent) {
  struct Case {
    float duration, life;
    int32_t percent, capacity;
  } cases[] = {{10, 20, 0, 12}, {20.7f, 20.7f, 0, 22}, {10, 20, 50, 8}, {30, 7, 0, 10}};
  for (const Case& c : cases) {
    Trails t;
    TrailInstance* trail = t.Create({Item(c.duration, c.life)}, c.percent);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->segments[0].capacity, c.capacity) << c.duration << " " << c.life << " " << c.percent;
    t.generator.ReleaseInstance(trail);
  }
}

TEST(TrailGeneratorTest, ThirtyTwoInstancesAtMost) {
  Trails t;
  std::vector<TrailInstance*> live;
  for (int i = 0; i < 32; ++i) {
    live.push_back(t.Create({Item(10, 10)}));
    ASSERT_NE(live.back(), nullptr);
  }
  EXPECT_EQ(t.Create({Item(10, 10)}), nullptr);
  t.generator.ReleaseInstance(live[5]);
  EXPECT_EQ(t.generator.LiveCount(), 31);
  EXPECT_NE(t.Create({Item(10, 10)}), nullptr);
}

TEST(TrailGeneratorTest, AMirroredCharacterTurnsItsSegmentAndAPointWithoutRuleIsRefused) {
  Trails t;
  t.owner.mirrored = 1;
  BtrItemSpec item = Item(10, 10);
  item.node1 = 10;
  item.node2 = 3;
  item.rotation[2] = 0.5f;
  item.offset[0] = 2.0f;
  TrailInstance* trail = t.Create({item});
  ASSERT_NE(trail, nullptr);
  const TrailItem& copy = trail->segments[0].item;
  EXPECT_FLOAT_EQ(copy.rotation[2], -0.5f);
  EXPECT_FLOAT_EQ(copy.offset[0], -2.0f);
  EXPECT_EQ(copy.node1, 11);
  EXPECT_EQ(copy.node2, 3);
  EXPECT_TRUE(copy.flags & kTrailMirrored);
  item.node1 = 40;
  EXPECT_EQ(t.Create({item}), nullptr);
  EXPECT_EQ(t.generator.LiveCount(), 1);
}

TEST(TrailSimulationTest, RecordingByDelayAndInterval) {
  Trails t;
  TrailInstance* now = t.Create({Item(10, 20)});
  BtrItemSpec late = Item(10, 20);
  late.delay = 0.001f;
  TrailInstance* later = t.Create({late});
  EXPECT_EQ(now->segments[0].count, 1);
  EXPECT_EQ(later->segments[0].count, 0);
  t.generator.Update(now, 1.0f, t.camera);
  t.generator.Update(later, 1.0f, t.camera);
  EXPECT_EQ(now->segments[0].count, 2);
  EXPECT_EQ(later->segments[0].count, 1);

  // Interval 2: the head follows the point every frame and is kept every second frame.
  Trails u;
  BtrItemSpec every2 = Item(10, 20);
  every2.interval = 2;
  every2.delay = 0.5f;
  TrailInstance* trail = u.Create({every2});
  std::vector<int32_t> counts;
  for (int i = 0; i < 6; ++i) {
    u.owner.position.y = static_cast<float>(i);
    u.generator.Update(trail, 1.0f, u.camera);
    counts.push_back(trail->segments[0].count);
  }
  // Boundaries at clock 0.5, 2.5, 4.5: a new slot in frames 1, 2, 4 and 6.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 2, 3, 3, 4}));
  // The head follows the owner; the point before it was kept at the boundary of frame 5.
  EXPECT_FLOAT_EQ(trail->segments[0].Point(0)->position.y, 5.0f);
  EXPECT_FLOAT_EQ(trail->segments[0].Point(1)->position.y, 4.0f);
}

TEST(TrailSimulationTest, PointsAgeOutAndTheTrailFinishes) {
  Trails t;
  BtrItemSpec item = Item(4, 3);
  item.delay = 2;
  TrailInstance* trail = t.Create({item});
  EXPECT_EQ(t.generator.IsFinished(trail), 0);  // waiting out its delay, no point yet
  int finishedAt = -1;
  for (int frame = 1; frame <= 20 && finishedAt < 0; ++frame) {
    t.generator.Update(trail, 1.0f, t.camera);
    if (t.generator.IsFinished(trail)) finishedAt = frame;
  }
  // Points are recorded in frames 2 to 6 (clock 2 to 6, window ends at delay + duration = 6
  // plus the step), the last one ages from frame 7 and dies at age 3 in frame 9.
  EXPECT_EQ(finishedAt, 9);
  EXPECT_EQ(trail->segments[0].count, 0);
}

TEST(TrailGeneratorTest, OriginsMoveTheTrailOrKeepItInTheWorld) {
  Trails t;
  TrailInstance* trail = t.Create({Item(10, 20)});
  const float x = trail->segments[0].Point(0)->position.x;
  const Vec4 moved{1, 0, 0, 1};
  t.generator.SetOrigin(trail, &moved, 1);
  EXPECT_FLOAT_EQ(trail->segments[0].Point(0)->position.x, x - 1.0f);
  const Vec4 further{3, 0, 0, 1};
  t.generator.SetOrigin(trail, &further, 0);
  EXPECT_FLOAT_EQ(trail->segments[0].Point(0)->position.x, x - 1.0f);
  EXPECT_FLOAT_EQ(trail->origin.x, 3.0f);
  t.generator.Detach(trail);
  EXPECT_FLOAT_EQ(trail->segments[0].Point(0)->position.x, x + 2.0f);
  EXPECT_EQ(trail->emitting, 0);
}

// Two points on a straight line, four subdivisions, format 0x41: 12 vertices, samples at
// s = 0, 0.2 ... 0.8, then the oldest point; colours packed by truncation.
TEST(TrailVertexTest, TheStripOfTwoPoints) {
  Trails t;
  BtrItemSpec item = Item(10, 20);
  item.width = 0.5f;
  TrailInstance* trail = t.Create({item});
  t.owner.position.y = 1.0f;
  t.generator.Update(trail, 1.0f, t.camera);
  TrailSegment& s = trail->segments[0];
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.VertexCount(), 12);
  TrailPoint& newest = *s.Point(0);
  TrailPoint& oldest = *s.Point(1);
  newest.colorA = Vec4{1.5f, -0.2f, 0.999f, 1.0f};
  TrailGenerator::BuilderOf(s.declaration)(s, 1.0f);
  auto vertex = [&](int i) {
    float p[3];
    uint32_t c;
    std::memcpy(p, s.vertices + i * 16, 12);
    std::memcpy(&c, s.vertices + i * 16 + 12, 4);
    return std::pair<Vec4, uint32_t>{Vec4{p[0], p[1], p[2], 1}, c};
  };
  EXPECT_FLOAT_EQ(vertex(0).first.x, newest.edgeA.x);
  EXPECT_FLOAT_EQ(vertex(0).first.y, newest.edgeA.y);
  EXPECT_FLOAT_EQ(vertex(1).first.x, newest.edgeB.x);
  EXPECT_EQ(vertex(0).second, 0xFFFF00FEu);  // A 255, R 1.5 -> 255, G -0.2 -> 0, B 0.999 -> 254
  EXPECT_FLOAT_EQ(vertex(10).first.y, oldest.edgeA.y);
  EXPECT_FLOAT_EQ(vertex(11).first.x, oldest.edgeB.x);
  // The samples between lie on the Hermite curve from the newest to the oldest edge A.
  for (int k = 1; k <= 4; ++k) {
    const float sp = static_cast<float>(k) / 5.0f;
    const float s2 = sp * sp, s3 = s2 * sp;
    const float y = (2 * s3 - 3 * s2 + 1) * newest.edgeA.y + (3 * s2 - 2 * s3) * oldest.edgeA.y +
                    (s3 - 2 * s2 + sp) * newest.tangentA.y + (s3 - s2) * oldest.tangentA.y;
    EXPECT_NEAR(vertex(2 * k).first.y, y, 1e-5f) << k;
  }
}
