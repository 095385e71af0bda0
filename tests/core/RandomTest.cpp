#include <gtest/gtest.h>

#include "core/Random.h"

namespace {

// The seed whose next state is the given one (the multiplier is odd, so it has an inverse).
uint32_t SeedBefore(uint32_t state) {
  uint32_t inverse = 1664525u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
  return (state - 1013904223u) * inverse;
}

// Restores the global generator after a test that draws from it.
class GlobalRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GlobalRandom().GetSeed(); }
  void TearDown() override { GlobalRandom().SetSeed(saved_); }

 private:
  uint32_t saved_ = 0;
};

}  // namespace

TEST(Random, SequenceFromZero) {
  Random random;
  EXPECT_EQ(random.NextUInt(), 1013904223u);
  EXPECT_EQ(random.NextUInt(), 1196435762u);
  EXPECT_EQ(random.GetSeed(), 1196435762u);
  random.SetSeed(0);
  EXPECT_EQ(random.NextUInt(), 1013904223u);
}

TEST(Random, NextFloatUsesTheTop23BitsAndStaysBelowOne) {
  Random random(SeedBefore(0xFFFFFFFFu));
  const float top = random.NextFloat();
  EXPECT_LT(top, 1.0f);
  EXPECT_EQ(top, 1.0f - 1.0f / 8388608.0f);

  random.SetSeed(SeedBefore(0x000001FFu));
  EXPECT_EQ(random.NextFloat(), 0.0f);  // the low 9 bits do not count

  random.SetSeed(SeedBefore(0x80000000u));
  EXPECT_EQ(random.NextFloat(), 0.5f);
  for (int i = 0; i < 10000; ++i) {
    const float value = random.NextFloat();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
}

TEST_F(GlobalRandomTest, IntAndBelowDrawOnceFromTheGlobalGenerator) {
  GlobalRandom().SetSeed(0);
  EXPECT_EQ(RandomInt(), 1013904223);
  EXPECT_EQ(RandomInt(), static_cast<int32_t>(1196435762u & 0x7FFFFFFFu));

  GlobalRandom().SetSeed(SeedBefore(0xFFFFFFF0u));
  EXPECT_EQ(RandomBelow(7), 0x7FFFFFF0 % 7);
  EXPECT_EQ(GlobalRandom().GetSeed(), 0xFFFFFFF0u);

  for (int i = 0; i < 100; ++i) ASSERT_EQ(RandomBelow(1), 0);
  const uint32_t before = GlobalRandom().GetSeed();
  EXPECT_EQ(RandomBelow(0), 0);  // no division by zero, but the draw still happens
  EXPECT_NE(GlobalRandom().GetSeed(), before);
}
