/*
 * Tests ResourceHandlePool and CreateRequestRing. A handle packs the pool tag into its top byte,
 * an 8-bit generation into the next byte and the slot index below that. Freed slots go to the back
 * of a free ring, so they are reused in the order they were freed; a stale handle or one with
 * another tag fails IsValid and is ignored by Free. First and Next visit live slots in index order
 * even while the current slot is freed. The request ring keeps FIFO order as it wraps and grows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/resource/CreateRequestRing.h"
#include "graphics/resource/ResourceHandlePool.h"

TEST(ResourceHandlePool, HandlesCarrySlotGenerationAndTag) {
  ResourceHandlePool pool;
  ASSERT_FALSE(pool.Init(48, 243));  // not a power of two
  // Tag 243 is 0xF3, so the first handle is slot 0 with generation 0 under that tag.
  ASSERT_TRUE(pool.Init(4, 243));
  const uint32_t first = pool.Allocate();
  EXPECT_EQ(first, 0xF3000000u);
  EXPECT_TRUE(pool.IsValid(first));
  pool.Free(first);
  EXPECT_FALSE(pool.IsValid(first));
  // The freed slot goes to the back of the ring: slots 1, 2, 3 come first.
  EXPECT_EQ(pool.Allocate(), 0xF3000001u);
  EXPECT_EQ(pool.Allocate(), 0xF3000002u);
  EXPECT_EQ(pool.Allocate(), 0xF3000003u);
  const uint32_t reused = pool.Allocate();
  EXPECT_EQ(reused, 0xF3010000u);  // slot 0, generation 1
  EXPECT_EQ(pool.Allocate(), kInvalidResourceHandle);
  EXPECT_FALSE(pool.IsValid(first));
  EXPECT_FALSE(pool.IsValid(reused ^ 0x01000000u));  // another pool's tag
  pool.Free(first);  // stale: ignored
  EXPECT_EQ(pool.Used(), 4u);
}

TEST(ResourceHandlePool, GenerationWrapsAfter256Frees) {
  ResourceHandlePool pool;
  ASSERT_TRUE(pool.Init(1, 242));
  uint32_t handle = pool.Allocate();
  // Each free bumps the 8-bit generation of the only slot, so 256 frees bring it back to 0.
  for (int i = 0; i < 256; ++i) {
    pool.Free(handle);
    handle = pool.Allocate();
  }
  EXPECT_EQ(handle, 0xF2000000u);
}

TEST(ResourceHandlePool, WalkVisitsSlotsInUseInIndexOrder) {
  ResourceHandlePool pool;
  ASSERT_TRUE(pool.Init(8, 1));
  std::vector<uint32_t> handles;
  for (int i = 0; i < 6; ++i) handles.push_back(pool.Allocate());
  pool.Free(handles[1]);
  pool.Free(handles[4]);
  std::vector<int32_t> visited;
  // Next returns -1 when the walk is done.
  for (int32_t slot = pool.First(); slot >= 0; slot = pool.Next()) {
    visited.push_back(slot);
    pool.Free(pool.HandleOf(static_cast<uint32_t>(slot)));  // freeing while walking
  }
  EXPECT_EQ(visited, (std::vector<int32_t>{0, 2, 3, 5}));
  EXPECT_EQ(pool.Used(), 0u);
  EXPECT_EQ(pool.First(), -1);
}

TEST(CreateRequestRing, KeepsOrderWhileGrowing) {
  CreateRequestRing<int> ring;
  ASSERT_TRUE(ring.Init());
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ring.Push(i));
  int value = -1;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ring.Pop(&value));
  // The positions now sit near the end; 1500 requests wrap and then double the ring.
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(ring.Push(i));
  EXPECT_EQ(ring.Capacity(), 2048u);
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(ring.Pop(&value));
    ASSERT_EQ(value, i);
  }
  EXPECT_FALSE(ring.Pop(&value));
  ring.Push(5);
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0u);
}
