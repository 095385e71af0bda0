/*
 * Tests PtrArray growth. Each full Append doubles the capacity, starting from 1. Reserve can also
 * shrink the array, dropping entries past the new capacity. Reserve(0) frees the storage, and a
 * negative reserve fails.
 */
#include <gtest/gtest.h>

#include "core/PtrArray.h"

namespace {

// The fake entries are distinct, non-null and 8 modulo 16. They are only compared, never
// dereferenced.
void* Entry(intptr_t i) { return reinterpret_cast<void*>(i * 16 + 8); }

}  // namespace

TEST(PtrArray, AppendDoublesTheCapacityAndKeepsFullPointers) {
  PtrArray array;
  int32_t expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(array.Append(Entry(i)));
    EXPECT_EQ(array.Capacity(), expectedCapacity[i]);
    EXPECT_EQ(array.Count(), i + 1);
  }
  // Entries are pointer-sized: a high address survives the copies of the growth steps.
  void* high = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FFF12345678ULL));
  array.Set(3, high);
  ASSERT_TRUE(array.Reserve(40));
  EXPECT_EQ(array.At(3), high);
  for (int i = 0; i < 9; ++i) {
    if (i != 3) {
      EXPECT_EQ(array.At(i), Entry(i));
    }
  }
}

TEST(PtrArray, ReserveSmallerKeepsTheFirstEntries) {
  PtrArray array;
  ASSERT_TRUE(array.Reserve(15));
  for (int i = 0; i < 10; ++i) array.Append(Entry(i));
  // Shrinking to 4 also cuts the count from 10 to 4.
  ASSERT_TRUE(array.Reserve(4));
  EXPECT_EQ(array.Capacity(), 4);
  EXPECT_EQ(array.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(array.At(i), Entry(i));

  ASSERT_TRUE(array.Reserve(0));
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.Data(), nullptr);
  ASSERT_TRUE(array.Append(Entry(1)));  // an emptied array grows again
  EXPECT_EQ(array.Capacity(), 1);
  EXPECT_FALSE(array.Reserve(-1));
}
