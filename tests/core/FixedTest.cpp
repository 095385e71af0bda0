#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Fixed.h"

// Floats become 16.16 values by truncation toward zero; those beyond the range (and NaN, as a
// float read from damaged data may be) give 0x80000000 on every build.
TEST(Fixed, FromFloatTruncatesAndGivesTheLowestValueOutsideTheRange) {
  struct Case {
    float value;
    Fixed expected;
  };
  const Case cases[] = {
      {1.5f, 0x18000},
      {-1.5f, -0x18000},
      {0.00001f, 0},            // 0.65536 truncates to 0
      {-0.00001f, 0},
      {32767.99f, 0x7FFFFD80},  // 32767.99 as a float is 32767.990234375
      {-32768.0f, INT32_MIN},
      {32768.0f, INT32_MIN},
      {-40000.0f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MIN},
      {std::nanf(""), INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedFromFloat(c.value), c.expected) << c.value;
}
