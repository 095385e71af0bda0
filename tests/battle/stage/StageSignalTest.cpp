// Battle signals: the events characters and effect objects send become short-lived records of
// where something happened, and scripts test them by kind and distance in the XZ plane.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/chara/BattleObject.h"
#include "battle/stage/StageSignalList.h"

namespace {

// A character (kind 0) or effect object (kind 1) standing at `position`, body points apart.
class Sender : public BattleObject {
 public:
  // The position (1, 2, 3) and the body points i = (10 + i, 5 + i, 20 + i) are kept apart, so each
  // expected signal place shows which of them was used.
  explicit Sender(int32_t kind) : kind_(kind) {
    SetPosition(Vec4{1, 2, 3, 1});
    for (int i = 0; i < 4; ++i) points_[i] = Vec4{10.0f + i, 5.0f + i, 20.0f + i, 1};
  }
  int32_t GetKind() override { return kind_; }
  // Indexes outside 0..3 fall back to point 0.
  const Vec4* GetPointPosition(int32_t i) override { return &points_[i >= 0 && i < 4 ? i : 0]; }
  int32_t IsMirrored() override { return 1; }
  // Only part 1 is remapped, to point 2, which lets the landing case tell mirrored from
  // unmirrored.
  int32_t GetMirroredPartIndex(int32_t i) override { return i == 1 ? 2 : i; }

 private:
  int32_t kind_;
  Vec4 points_[4];
};

TEST(StageSignals, EventsRecordTheirKindRadiusAndPlace) {
  Sender character(0);
  Sender effect(1);
  const int32_t landingOnPoint1 = 1;
  const int32_t landingOnPosition = -1;
  struct Case {
    uint32_t event;
    BattleObject* object;
    const void* data;
    int32_t kind;
    float radius, radiusSquared;
    Vec4 position;
  } cases[] = {
      {2, &character, nullptr, kSignalJump, 0.3f, 0.09f, {10, 0, 20, 1}},
      {2, &effect, nullptr, kSignalJump, 0.3f, 0.09f, {1, 0, 3, 1}},
      // The mirrored character's part 1 is its point 2.
      {3, &character, &landingOnPoint1, kSignalLanding, 0.2f, 0.04f, {12, 0, 22, 1}},
      {3, &character, &landingOnPosition, kSignalLanding, 0.2f, 0.04f, {1, 0, 3, 1}},
      {4, &character, nullptr, kSignalDamage, 1.0f, 1.0f, {10, 5, 20, 1}},
      {5, &effect, nullptr, kSignalBlow, 1.5f, 2.25f, {10, 5, 20, 1}},
      {6, &character, nullptr, kSignalBoundSmall, 2.0f, 4.0f, {10, 5, 20, 1}},
      {7, &effect, nullptr, kSignalBoundLarge, 4.0f, 16.0f, {1, 2, 3, 1}},
      {8, &character, nullptr, kSignalTornado, 3.5f, 12.25f, {10, 5, 20, 1}},
      {9, &character, nullptr, kSignalFlare, 3.0f, 9.0f, {10, 5, 20, 1}},
      {10, &character, nullptr, kSignalSuperCombo, -1.0f, 1.0f, {1, 0, 3, 1}},
      {11, &character, nullptr, kSignalUltraCombo, -1.0f, 1.0f, {1, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    StageSignalList list;
    // The rest are placed at full height, mostly at point 0, but BOUND_L from an effect uses its
    // position. SC and UC use radius -1 with a squared radius of 1.
    StageRecordBattleEvent(&list, c.event, c.data, c.object);
    ASSERT_EQ(list.Count(), 1) << c.event;
    const StageSignal* s = list.At(0);
    EXPECT_EQ(s->kind, c.kind) << c.event;
    EXPECT_EQ(s->parameter, 0);
    EXPECT_FLOAT_EQ(s->radius, c.radius) << c.event;
    EXPECT_FLOAT_EQ(s->radiusSquared, c.radiusSquared) << c.event;
    EXPECT_EQ(s->position.x, c.position.x) << c.event;
    EXPECT_EQ(s->position.y, c.position.y) << c.event;
    EXPECT_EQ(s->position.z, c.position.z) << c.event;
  }
  StageSignalList list;
  // Events outside 2..11 and a null object record nothing.
  for (uint32_t event : {0u, 1u, 12u, 13u, 0xFFFFFFFFu}) StageRecordBattleEvent(&list, event, nullptr, &character);
  StageRecordBattleEvent(&list, 5, nullptr, nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StageSignals, TheThirtyThirdSignalOfAFrameIsDropped) {
  StageSignalList list;
  // A list holds at most 32 signals; Add returns null once it is full, and Clear makes room again.
  for (int i = 0; i < 32; ++i) EXPECT_NE(list.Add(), nullptr);
  EXPECT_EQ(list.Add(), nullptr);
  EXPECT_EQ(list.Count(), 32);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_NE(list.Add(), nullptr);
}

TEST(StageSignals, DistancesAreMeasuredInTheFloorPlane) {
  StageSignalList list;
  StageSignal* blow = list.Add();
  blow->kind = kSignalBlow;
  blow->radius = 1.5f;
  blow->radiusSquared = 2.25f;
  blow->position = Vec4{0, 0, 0, 1};
  StageSignal* sc = list.Add();
  sc->kind = kSignalSuperCombo;
  sc->radius = -1;
  sc->radiusSquared = 1;
  sc->position = Vec4{50, 0, 50, 1};
  // BestParameter gives the matching signal's parameter (0 here) or -1. A distance of 1.5 equals
  // the radius, whose square is 2.25, and still counts. At 1.6 the blow is out of range, while the
  // super combo's radius of -1 matches at any distance.
  EXPECT_EQ(list.BestParameter(Vec4{1.5f, 9, 0, 1}, kSignalBlow), 0);  // y does not count
  EXPECT_EQ(list.BestParameter(Vec4{0, 0, 1.6f, 1}, kSignalBlow), -1);
  EXPECT_EQ(list.BestParameter(Vec4{-400, 0, 300, 1}, kSignalSuperCombo), 0);
  EXPECT_EQ(list.BestParameter(Vec4{0, 0, 0, 1}, kSignalJump), -1);
  // AnyNear compares against the radius passed in. Radius 0 needs the exact same XZ point and -1
  // accepts any distance. The point (3, 0, 4) is 5 away, inside a radius of 5 but not 4.99.
  EXPECT_EQ(list.AnyNear(kSignalBlow, Vec4{0, 3, 0, 1}, 0), 1);
  EXPECT_EQ(list.AnyNear(kSignalBlow, Vec4{0.001f, 0, 0, 1}, 0), 0);
  EXPECT_EQ(list.AnyNear(kSignalBlow, Vec4{30, 0, 0, 1}, -1), 1);
  EXPECT_EQ(list.AnyNear(kSignalBlow, Vec4{3, 0, 4, 1}, 5), 1);
  EXPECT_EQ(list.AnyNear(kSignalBlow, Vec4{3, 0, 4, 1}, 4.99f), 0);
  EXPECT_EQ(list.Search(kSignalSuperCombo, -5), 1);
  EXPECT_EQ(list.Search(kSignalBlow, 1), -1);
  EXPECT_EQ(list.Search(-1, 0), -1);
}

TEST(StageSignals, NamesMatchWithoutRegardToCase) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {{"JUMP", 2}, {"landing", 3}, {"Damage", 4}, {"BLOW", 5}, {"bound_s", 6}, {"BOUND_L", 7},
               {"tornado", 8}, {"FLARE", 9}, {"sc", 10}, {"UC", 11}, {"BOUND", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(StageSignalKindFromName(c.name), c.kind) << (c.name ? c.name : "null");
}

}  // namespace
