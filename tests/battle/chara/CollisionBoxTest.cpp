/*
 * Tests CollisionBox shape building and overlap checks, and CollisionBoxPool allocation. Quad
 * builds a box from four xy corners with w 1, and Rect builds an axis-aligned one. The shape tests
 * check that corners come out sorted whatever order they were given in. The overlap tests check
 * the circle-only mode and the full mode. The pool tests place the pool in a 64-byte-aligned
 * vector and check capacity, listing, freeing by bits and suspension.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/chara/CollisionBoxPool.h"

namespace {

CollisionBox Quad(Vec4 a, Vec4 b, Vec4 c, Vec4 d) {
  CollisionBox box;
  const Vec4 corners[4] = {a, b, c, d};
  // SetShape takes the corners in any order; the permutation test below shows they are sorted into
  // upper-left, upper-right, lower-right, lower-left.
  box.SetShape(corners);
  return box;
}

CollisionBox Rect(float x0, float y0, float x1, float y1) {
  return Quad({x0, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y1, 0, 1}, {x0, y1, 0, 1});
}

TEST(CollisionBoxShape, AnyCornerOrderGivesTheSameSortedShape) {
  const Vec4 c[4] = {{-1, 2, 0, 1}, {1, 2, 0, 1}, {1, -2, 0, 1}, {-1, -2, 0, 1}};
  int order[4] = {0, 1, 2, 3};
  // next_permutation starting from 0,1,2,3 visits all 24 corner orders before it returns false.
  do {
    const CollisionBox box = Quad(c[order[0]], c[order[1]], c[order[2]], c[order[3]]);
    EXPECT_FLOAT_EQ(box.GetCorner(0).x, -1);  // upper-left
    EXPECT_FLOAT_EQ(box.GetCorner(0).y, 2);
    EXPECT_FLOAT_EQ(box.GetCorner(1).x, 1);  // upper-right
    EXPECT_FLOAT_EQ(box.GetCorner(2).y, -2);  // lower-right
    EXPECT_FLOAT_EQ(box.GetCorner(2).x, 1);
    EXPECT_FLOAT_EQ(box.GetCorner(3).x, -1);  // lower-left
    // Edge 0 runs from upper-left to upper-right (+2 in x) and edge 1 from upper-right to
    // lower-right (-4 in y); the radius is half the diagonal, sqrt(4+16)/2 = sqrt 5.
    EXPECT_FLOAT_EQ(box.GetEdge(0).x, 2);
    EXPECT_FLOAT_EQ(box.GetEdge(1).y, -4);
    EXPECT_FLOAT_EQ(box.GetRadius(), SqrtF(5.0f));
  } while (std::next_permutation(order, order + 4));
}

TEST(CollisionBoxOverlap, Cases) {
  struct Case {
    const char* name;
    CollisionBox a;
    CollisionBox b;
    int32_t circles;
    int32_t full;
  };
  // Two unit squares whose circles (radius sqrt 2 / 2 each) touch exactly at distance sqrt 2.
  const float touch = SqrtF(2.0f);
  const Case cases[] = {
      {"apart", Rect(0, 0, 1, 1), Rect(3, 0, 4, 1), 0, 0},
      {"circles touch", Rect(-0.5f, -0.5f, 0.5f, 0.5f), Rect(touch - 0.5f, -0.5f, touch + 0.5f, 0.5f), 1, 0},
      {"inside", Rect(-2, -2, 2, 2), Rect(-0.5f, -0.5f, 0.5f, 0.5f), 1, 1},
      {"crossing thin", Rect(-2, -0.1f, 2, 0.1f), Rect(-0.1f, -2, 0.1f, 2), 1, 1},
      {"sharing an edge", Rect(0, 0, 1, 1), Rect(1, 0, 2, 1), 1, 1},
      {"diagonal near miss",
       Quad({0, 1, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {-1, 0, 0, 1}), Rect(0.6f, 0.6f, 1.6f, 1.6f), 1, 0},
  };
  for (const Case& c : cases) {
    // Mode 0 tests only the bounding circles and mode 1 the full shapes; the diamond near miss
    // shows a case where the circles meet but the shapes do not.
    EXPECT_EQ(c.a.Overlaps(&c.b, 0), c.circles) << c.name;
    EXPECT_EQ(c.a.Overlaps(&c.b, 1), c.full) << c.name;
    EXPECT_EQ(c.b.Overlaps(&c.a, 1), c.full) << c.name << " reversed";
  }
  // A null second box counts as no overlap.
  EXPECT_EQ(cases[0].a.Overlaps(nullptr, 1), 0);
}

TEST(CollisionBoxOverlap, ContainsXIsInclusive) {
  const CollisionBox box = Rect(-1, 0, 2, 1);
  EXPECT_TRUE(box.ContainsX(-1));
  EXPECT_TRUE(box.ContainsX(2));
  EXPECT_FALSE(box.ContainsX(2.001f));
}

class PoolFixture : public ::testing::Test {
 protected:
  CollisionBoxPool* Make(int32_t n, int32_t userBytes) {
    // 64 spare bytes leave room to align to 64, and the 0xCD fill shows whether Create clears the
    // block.
    block.assign(CollisionBoxPool::BlockSize(n, userBytes) + 64, 0xCD);
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block.data()) + 63) & ~uintptr_t{63});
    pool = CollisionBoxPool::Create(n, aligned, userBytes);
    return pool;
  }
  void TearDown() override { CollisionBoxPool::Release(pool); }
  std::vector<uint8_t> block;
  CollisionBoxPool* pool = nullptr;
};

TEST_F(PoolFixture, CapacityRoundsUpToSixteen) {
  EXPECT_EQ(Make(48, 16)->GetCapacity(), 48);
  CollisionBoxPool::Release(pool);
  // 48 is already a multiple of sixteen and stays; 50 rounds up to 64.
  EXPECT_EQ(Make(50, 16)->GetCapacity(), 64);
  EXPECT_NE(pool->GetItem(0)->GetUserData(), nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(pool->GetItem(63)->GetUserData()), 0);  // block cleared
}

TEST_F(PoolFixture, AllocateFreeAndMatching) {
  Make(16, 0);
  // A second argument of 1 creates the box suspended, so it is listed in the used count but not
  // among the active boxes.
  CollisionBox* both = pool->Allocate(3, 0, 1);
  CollisionBox* second = pool->Allocate(2, 0, 1);
  CollisionBox* suspended = pool->Allocate(1, 1, 1);
  EXPECT_EQ(pool->GetUsedCount(), 3);
  EXPECT_EQ(pool->GetFirst(), both);
  EXPECT_EQ(pool->GetLast(), suspended);
  EXPECT_EQ(pool->CountActive(), 2);
  EXPECT_EQ(pool->LastActive(), second);
  // The match is on bit 0: 3 and 1 have it and 2 does not, so 2 becomes the first and has no
  // previous box.
  pool->FreeMatching(1, kMatchAllBits);  // frees 3 and 1, keeps 2
  EXPECT_EQ(pool->GetUsedCount(), 1);
  EXPECT_EQ(pool->GetFirst(), second);
  EXPECT_EQ(second->GetPrevious(), nullptr);
  // Box 2 shares bit 1 (value 2) under any-bit matching, so it is suspended and no active box
  // remains.
  pool->SetActiveStateMatching(0, 2, kMatchAnyBit);
  EXPECT_EQ(second->IsSuspended(), 1);
  EXPECT_EQ(pool->FirstActive(), nullptr);
  pool->Free(nullptr);
  pool->Free(second);
  EXPECT_EQ(pool->GetFirst(), nullptr);
  // Sixteen allocations fill the capacity and the seventeenth returns null; after Reset allocation
  // starts again at item 0.
  for (int i = 0; i < 16; ++i) EXPECT_NE(pool->Allocate(1, 0, 1), nullptr);
  EXPECT_EQ(pool->Allocate(1, 0, 1), nullptr);
  pool->Reset();
  EXPECT_EQ(pool->GetUsedCount(), 0);
  EXPECT_EQ(pool->Allocate(1, 0, 1), pool->GetItem(0));
}

}  // namespace
