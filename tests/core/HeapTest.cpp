// Tests of private Heap instances: they own their arena and never serve operator new, so the test
// framework's own allocations stay out of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Heap.h"
#include "platform/system/Thread.h"
#include "tests/core/PointerAddress.h"

namespace {

// Holds the last report made through Record. Tests reset it in SetUp, or just before the action
// under check, so calls counts the reports of that one action.
struct CallbackLog {
  int calls = 0;
  Result code = kOk;
  const char* file = nullptr;
  int line = 0;
};
CallbackLog g_log;

void Record(Result code, const char* file, int line) {
  ++g_log.calls;
  g_log.code = code;
  g_log.file = file;
  g_log.line = line;
}

constexpr uint32_t kArena = 1u << 20;
// Each handle costs one table entry plus one pointer slot in the free-handle stack, and both sit
// at the arena's top. The existing comment's 6144 bytes for 256 handles make this 24 bytes.
constexpr size_t kHandleEntry = sizeof(HeapHandle) + sizeof(HeapHandle*);

// User data starts directly after its head, so stepping back one head from the user pointer
// reaches it. TailOf follows the head's ownTail link rather than computing from the size.
HeapBlockHead* HeadOf(void* user) { return static_cast<HeapBlockHead*>(user) - 1; }
HeapBlockTail* TailOf(void* user) { return HeadOf(user)->ownTail; }
void* UserOf(HeapBlockHead* head) { return head + 1; }
bool Aligned64(const void* pointer) { return Address(pointer) % 64 == 0; }
// The main region ends on a whole granule, so that blocks taken from its top stay aligned too.
size_t RoundDown64(size_t size) { return size / 64 * 64; }

// Defaults: 256 handles, no second region, the integrity check on, and Record as the error
// callback.
HeapConfig Config(uint32_t arena, uint32_t handles = 256, uint32_t second = 0, uint32_t check = 1) {
  return HeapConfig{arena, handles, second, check, Record};
}

// Each test gets its own unconfigured Heap. Configure asserts success, and Alloc hides the handle
// and returns the user pointer or null.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = CallbackLog{}; }

  void Configure(HeapConfig config) { ASSERT_EQ(heap_.Configure(&config), kOk); }
  void* Alloc(size_t size, int32_t kind = kHeapFirstFit) {
    // A fixed file and line tag, so that any shortage report can be traced to this helper.
    HeapHandle* handle = heap_.Allocate(size, kind, "HeapTest.cpp", 7);
    return handle != nullptr ? handle->pointer : nullptr;
  }

  Heap heap_;
};

TEST_F(HeapTest, ConfigureLaysOutOneFreeBlockAndTheHandleArea) {
  Configure(Config(kArena, 256));
  uint8_t* block = heap_.GetArenaBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(heap_.IsReady());
  EXPECT_EQ(heap_.GetArenaSize(), kArena);

  auto* first = heap_.GetFirstHead();
  // The first head is placed 1 to 64 bytes into the system block so that it starts on a 64-byte
  // boundary.
  const size_t offset = Address(first) - Address(block);
  EXPECT_GE(offset, 1u);
  EXPECT_LE(offset, 64u);
  EXPECT_TRUE(Aligned64(first));

  const size_t handleArea = 256 * kHandleEntry;
  // The main user size is the arena less the leading gap, the handle area and one head plus one
  // tail, rounded down to 64. With a 64-byte gap: 1048576 - 64 - 6144 - 128 = 1042240.
  EXPECT_EQ(heap_.GetMainUserSize(), RoundDown64(kArena - offset - handleArea - 128));
  // The handle table fills the arena's top, and the free-handle stack follows its last entry.
  EXPECT_EQ(Address(heap_.GetHandleTable()), Address(block) + kArena - handleArea);
  EXPECT_EQ(Address(heap_.GetFreeHandleStack()), Address(heap_.GetHandleTable() + 256));
  // A fresh stack holds every table entry in order, so entry 0 is at the stack's bottom.
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(heap_.GetFreeHandleStack()[i], &heap_.GetHandleTable()[i]);

  // A null previousTail marks the bottom of the region. The tail's null nextHead below marks its
  // top.
  EXPECT_EQ(first->previousTail, nullptr);
  EXPECT_EQ(first->ownTail, heap_.GetEndTail());
  EXPECT_EQ(first->size, static_cast<int64_t>(heap_.GetMainUserSize()));
  EXPECT_EQ(first->kind, kHeapNeverUsed);
  // A handle index of -1 means no handle refers to this block.
  EXPECT_EQ(first->handleIndex, -1);
  EXPECT_EQ(first->guard, kHeapGuard);
  // The only free block is the whole free tree.
  EXPECT_EQ(first->freeLower, nullptr);
  EXPECT_EQ(first->freeUpper, nullptr);
  // The largest fields hold the biggest free size in each subtree, and 0 stands for an empty
  // subtree.
  EXPECT_EQ(first->freeLowerLargest, 0u);
  EXPECT_EQ(first->freeUpperLargest, 0u);

  HeapBlockTail* tail = heap_.GetEndTail();
  // The tail sits right after the user bytes: head (64) + user size.
  EXPECT_EQ(Address(tail), Address(first) + 64 + heap_.GetMainUserSize());
  EXPECT_EQ(tail->guard, kHeapGuard);
  EXPECT_EQ(tail->ownHead, first);
  EXPECT_EQ(tail->nextHead, nullptr);
  EXPECT_EQ(heap_.GetSecondFirstHead(), nullptr);

  EXPECT_TRUE(heap_.Contains(block));
  EXPECT_TRUE(heap_.Contains(block + kArena));  // bounds inclusive
  EXPECT_FALSE(heap_.Contains(block + kArena + 1));
  EXPECT_FALSE(heap_.Contains(block - 1));
  // Nothing is allocated yet, so both the live count and the used bytes start at zero.
  EXPECT_EQ(heap_.GetLiveCount(), 0u);
  EXPECT_EQ(heap_.GetStatistics().usedBytes, 0u);
}

// 0x0F000000 is 251658240 arena bytes and 0x20000 is 131072 handles, with no second region, no
// integrity check and no callback.
TEST_F(HeapTest, TheGameConfigurationGivesItsArenaAndHandles) {
  const HeapConfig game{0x0F000000, 0x20000, 0, 0, nullptr};
  ASSERT_EQ(heap_.Configure(&game), kOk);
  const size_t offset = Address(heap_.GetFirstHead()) - Address(heap_.GetArenaBlock());
  EXPECT_EQ(heap_.GetArenaSize(), 251658240u);
  EXPECT_EQ(heap_.GetHandleCount(), 131072u);
  EXPECT_EQ(heap_.GetMainUserSize(), RoundDown64(251658240u - offset - 131072 * kHandleEntry - 128));
}

// Cases show the rules. The arena rounds up to 64 (kArena + 1 becomes kArena + 64). The handle
// count rises to at least 256. A second region is rounded up to 64 and kept only above 128 bytes,
// and its user size is that minus 128.
TEST_F(HeapTest, ConfigureRoundsSizesAndRaisesTheHandleCount) {
  struct Case {
    uint32_t arena, handles, second;
    size_t arenaSize;
    uint32_t handleCount;
    size_t secondUser;
  };
  const Case cases[] = {
      {kArena + 1, 0, 0, kArena + 64, 256, 0},
      {kArena, 1, 0, kArena, 256, 0},
      {kArena, 256, 0, kArena, 256, 0},
      {kArena, 257, 0, kArena, 257, 0},
      {kArena, 256, 128, kArena, 256, 0},  // 128 bytes or less: no second region
      {kArena, 256, 129, kArena, 256, 64},  // rounded to 192: head, 64 bytes, tail
      {kArena, 256, 4096, kArena, 256, 4096 - 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arena << " " << c.handles << " " << c.second);
    Heap heap;
    HeapConfig config = Config(c.arena, c.handles, c.second);
    ASSERT_EQ(heap.Configure(&config), kOk);
    EXPECT_EQ(heap.GetArenaSize(), c.arenaSize);
    EXPECT_EQ(heap.GetHandleCount(), c.handleCount);
    EXPECT_EQ(heap.GetSecondUserSize(), c.secondUser);
    EXPECT_EQ(heap.GetMainUserSize() % 64, 0u);
    if (c.secondUser != 0) {
      // The second region follows the main region's tail directly.
      EXPECT_EQ(Address(heap.GetSecondFirstHead()), Address(heap.GetEndTail()) + 64);
      // The second region must end at or before the handle table, so the two never overlap.
      EXPECT_LE(Address(heap.GetSecondEndTail()) + 64, Address(heap.GetHandleTable()));
    } else {
      EXPECT_EQ(heap.GetSecondFirstHead(), nullptr);
    }
  }
}

// Rejects a null config, an arena smaller than its handle area, and a handle count that cannot be
// laid out. A heap already configured also refuses a second Configure.
TEST_F(HeapTest, ConfigureRejectsWhatItCannotLayOut) {
  EXPECT_EQ(heap_.Configure(nullptr), kErrInvalid);
  HeapConfig tooSmall = Config(4096, 256);  // the handle area alone needs 6144 bytes
  EXPECT_EQ(heap_.Configure(&tooSmall), kErrInvalid);
  HeapConfig tooManyHandles = Config(kArena, 0xFFFFFFFFu);
  EXPECT_EQ(heap_.Configure(&tooManyHandles), kErrInvalid);
  EXPECT_FALSE(heap_.IsReady());

  Configure(Config(kArena));
  void* kept = Alloc(100);
  HeapConfig again = Config(kArena);
  EXPECT_EQ(heap_.Configure(&again), kErrInvalid);
  // The refused reconfiguration left the first arena in place, so its block is still found.
  EXPECT_NE(heap_.FindHandle(kept), nullptr);  // the first arena is untouched
}

// One byte rounds up to the 64-byte minimum, and first fit takes it from the lowest free block.
TEST_F(HeapTest, AOneByteRequestTakesA64ByteBlockFromTheBottom) {
  Configure(Config(kArena));
  HeapHandle* handle = heap_.Allocate(1, kHeapFirstFit, "HeapTest.cpp", 7);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->pointer, UserOf(heap_.GetFirstHead()));
  EXPECT_EQ(handle->size, 64u);
  EXPECT_TRUE(Aligned64(handle->pointer));
  HeapBlockHead* head = HeadOf(handle->pointer);
  // A negative size marks a block in use, and its magnitude is the user size.
  EXPECT_EQ(head->size, -64);
  EXPECT_EQ(head->kind, kHeapFirstFit);
  // The head keeps the table index of its handle, linking the block back to that entry.
  EXPECT_EQ(head->handleIndex, handle - heap_.GetHandleTable());
  // A block in use keeps the words between its handle index and its guard zero.
  const auto* words = reinterpret_cast<const uint32_t*>(head);
  for (int i = 8; i < 15; ++i) EXPECT_EQ(words[i], 0u) << i;
  EXPECT_EQ(heap_.GetLiveCount(), 1u);

  void* next = Alloc(1);
  // The next block starts after 64 user bytes, one tail and one head: 64 + 128 = 192 bytes on.
  EXPECT_EQ(Address(next), Address(handle->pointer) + 64 + 128);
  const HeapStatistics stats = heap_.GetStatistics();
  // Used bytes count each block's user size plus its 128 bytes of head and tail: 2 * (64 + 128) =
  // 384.
  EXPECT_EQ(stats.usedBytes, 2u * (64 + 128));
  EXPECT_EQ(stats.peakLiveHandles, 2u);
}

// A 64-byte request in a free block of 192 leaves 192 - 64 - 128 = 0, too little for another
// block, so all 192 bytes are handed out. In a block of 256 it leaves 64, and the block splits
// into 64 in use and 64 free.
TEST_F(HeapTest, AFreeBlockIsSplitOnlyWhenAHeadAndTailFitBesideTheRequest) {
  struct Case {
    size_t freeSize;
    size_t takenSize;
    // Each pair is (user size, free), listed from the region's bottom.
    std::vector<std::pair<int64_t, bool>> blocks;  // from the bottom, after the request
  };
  const Case cases[] = {
      {192, 192, {{192, false}, {64, false}}},
      {256, 64, {{64, false}, {64, true}, {64, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeSize);
    Heap heap;
    HeapConfig config = Config(64 * 1024);
    ASSERT_EQ(heap.Configure(&config), kOk);
    // The fence stops the hole from merging with the free rest above when the hole is released.
    HeapHandle* hole = heap.Allocate(c.freeSize, kHeapFirstFit, nullptr, -1);
    HeapHandle* fence = heap.Allocate(64, kHeapFirstFit, nullptr, -1);
    ASSERT_NE(fence, nullptr);
    // The rest of the region is taken too, so only the hole is free.
    const size_t rest = static_cast<size_t>(HeadOf(fence->pointer)->ownTail->nextHead->size);
    ASSERT_NE(heap.Allocate(rest, kHeapFirstFit, nullptr, -1), nullptr);
    void* holeAt = hole->pointer;
    heap.Release(hole);

    HeapHandle* taken = heap.Allocate(64, kHeapFirstFit, nullptr, -1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->pointer, holeAt);
    EXPECT_EQ(taken->size, c.takenSize);
    std::vector<std::pair<int64_t, bool>> blocks;
    // The walk goes from each head to its tail and on to the next head, until a tail with no next
    // head.
    for (HeapBlockHead* head = heap.GetFirstHead(); head != nullptr; head = head->ownTail->nextHead) {
      blocks.emplace_back(head->size > 0 ? head->size : -head->size, head->size > 0);
    }
    blocks.pop_back();  // the filler
    EXPECT_EQ(blocks, c.blocks);
  }
}

// Whatever the release order, the three blocks end as one free block whose size takes in the two
// freed head and tail pairs: 64 + 128 + 192 + 2 * 128.
TEST_F(HeapTest, ReleasingABlockBetweenTwoFreeBlocksLeavesOneBlock) {
  Configure(Config(kArena));
  // The orders are middle last, ascending, descending and middle first, so each merge direction is
  // reached.
  const int orders[][3] = {{0, 2, 1}, {0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    // The previous round freed everything, fence included, so each round starts from a single free
    // block and these land in the same places.
    void* blocks[3] = {Alloc(64), Alloc(128), Alloc(192)};
    void* fence = Alloc(64);
    // Taken before release, because after merging this tail belongs to the merged block.
    HeapBlockTail* lastTail = TailOf(blocks[2]);
    for (int index : order) heap_.FreePointer(blocks[index]);

    HeapBlockHead* merged = HeadOf(blocks[0]);
    EXPECT_EQ(merged->size, 64 + 128 + 192 + 256);
    EXPECT_EQ(merged->ownTail, lastTail);
    EXPECT_EQ(lastTail->ownHead, merged);
    EXPECT_EQ(lastTail->nextHead, HeadOf(fence));
    EXPECT_EQ(HeadOf(fence)->previousTail, lastTail);
    EXPECT_EQ(heap_.CheckIntegrity(), kOk);

    heap_.FreePointer(fence);
    // Freeing the fence merges it with the block below and the free rest above, so the region
    // becomes one block again.
    ASSERT_EQ(heap_.GetFirstHead()->size, static_cast<int64_t>(heap_.GetMainUserSize()));
    EXPECT_EQ(heap_.GetStatistics().usedBytes, 0u);
    EXPECT_EQ(heap_.GetLiveCount(), 0u);
  }
}

// Last fit rounds 100 up to 128 and carves it from the top of the highest free block, so its tail
// is the region's end tail.
TEST_F(HeapTest, LastFitTakesTheUpperPartOfTheHighestBlockThatFits) {
  Configure(Config(kArena));
  HeapHandle* top = heap_.Allocate(100, kHeapLastFit, "loader", -1);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->size, 128u);
  EXPECT_EQ(TailOf(top->pointer), heap_.GetEndTail());
  EXPECT_EQ(HeadOf(top->pointer)->kind, kHeapLastFit);
  // The lower part stays free and keeps the region's first head.
  EXPECT_EQ(heap_.GetFirstHead()->size, static_cast<int64_t>(heap_.GetMainUserSize() - 128 - 128));

  HeapHandle* second = heap_.Allocate(64, kHeapLastFit, "loader", -1);
  HeapHandle* third = heap_.Allocate(64, kHeapLastFit, "loader", -1);
  // Each later last-fit block sits just below the one before, so they grow downward.
  EXPECT_LT(Address(second->pointer), Address(top->pointer));
  EXPECT_LT(Address(third->pointer), Address(second->pointer));
  EXPECT_EQ(TailOf(second->pointer)->nextHead, HeadOf(top->pointer));
  // liveLastFit counts the last-fit blocks in use.
  EXPECT_EQ(heap_.GetStatistics().liveLastFit, 3u);

  // First fit still starts at the bottom.
  EXPECT_EQ(Alloc(64), UserOf(heap_.GetFirstHead()));

  // A hole between two last-fit blocks is the highest fit for what it can hold...
  void* holeAt = second->pointer;
  // Releasing by handle also lowers liveLastFit.
  heap_.FreeByHandle(second);
  EXPECT_EQ(heap_.GetStatistics().liveLastFit, 2u);
  HeapHandle* refill = heap_.Allocate(64, kHeapLastFit, "loader", -1);
  EXPECT_EQ(refill->pointer, holeAt);
  // ...and is passed over for what it cannot.
  heap_.FreeByHandle(refill);
  // The 64-byte hole cannot hold 128 bytes, so the request goes to the top of the large free
  // block, just below third.
  HeapHandle* larger = heap_.Allocate(128, kHeapLastFit, "loader", -1);
  EXPECT_LT(Address(larger->pointer), Address(third->pointer));
  EXPECT_EQ(TailOf(larger->pointer)->nextHead, HeadOf(third->pointer));
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

// Releasing a handle a second time, or a null handle, must leave the one remaining block alone.
TEST_F(HeapTest, FreeByHandleIgnoresAHandleThatWasGivenBack) {
  Configure(Config(kArena));
  HeapHandle* handle = heap_.Allocate(64, kHeapLastFit, nullptr, -1);
  Alloc(64);
  heap_.FreeByHandle(handle);
  EXPECT_EQ(heap_.GetLiveCount(), 1u);
  heap_.FreeByHandle(handle);
  heap_.FreeByHandle(nullptr);
  EXPECT_EQ(heap_.GetLiveCount(), 1u);
}

// Only kHeapSecondRegion requests use the second region. A first-fit request of the same size
// still comes from the bottom of the main region.
TEST_F(HeapTest, SecondRegionServesKindTwoOnly) {
  Configure(Config(kArena, 256, 4096));
  HeapHandle* handle = heap_.Allocate(100, kHeapSecondRegion, nullptr, -1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->pointer, UserOf(heap_.GetSecondFirstHead()));
  EXPECT_EQ(heap_.FindHandle(handle->pointer), handle);
  // The second region's blocks are left out of usedBytes and counted in liveSecond instead.
  EXPECT_EQ(heap_.GetStatistics().usedBytes, 0u);  // the second region is not counted
  EXPECT_EQ(heap_.GetStatistics().liveSecond, 1u);
  EXPECT_EQ(Alloc(100), UserOf(heap_.GetFirstHead()));

  // 8192 bytes exceed the 4096 - 128 user bytes of the second region, so the request fails and
  // reports a shortage.
  EXPECT_EQ(heap_.Allocate(8192, kHeapSecondRegion, "big", 3), nullptr);
  EXPECT_EQ(g_log.code, kErrOutOfMemory);

  heap_.FreePointer(handle->pointer);
  EXPECT_EQ(heap_.GetStatistics().liveSecond, 0u);
  // Once released, the region is again one free block of 4096 - 128 = 3968 bytes.
  EXPECT_EQ(heap_.GetSecondFirstHead()->size, 4096 - 128);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

// Any request larger than the whole region, even SIZE_MAX, gives null and exactly one report
// carrying the caller's file and line.
TEST_F(HeapTest, NoFittingBlockCallsTheCallbackWithTheCallersTag) {
  Configure(Config(64 * 1024));
  const size_t whole = heap_.GetMainUserSize();
  for (size_t size : {whole + 1, size_t{1} << 40, SIZE_MAX}) {
    SCOPED_TRACE(size);
    g_log = CallbackLog{};
    EXPECT_EQ(heap_.Allocate(size, kHeapFirstFit, "Loader.cpp", 42), nullptr);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.code, kErrOutOfMemory);
    EXPECT_STREQ(g_log.file, "Loader.cpp");
    EXPECT_EQ(g_log.line, 42);
  }
  // The whole region is still one block that fits exactly.
  HeapHandle* all = heap_.Allocate(whole, kHeapLastFit, nullptr, -1);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->pointer, UserOf(heap_.GetFirstHead()));
  EXPECT_EQ(heap_.GetLiveCount(), 1u);

  g_log = CallbackLog{};
  // A size-0 request gives null without reporting a shortage.
  EXPECT_EQ(heap_.Allocate(0, kHeapFirstFit, nullptr, -1), nullptr);  // size 0 is no shortage
  EXPECT_EQ(g_log.calls, 0);
}

// With all 256 handles live, a further request fails even though bytes remain, and it makes no
// report.
TEST_F(HeapTest, WithEveryHandleLiveAllocationFailsWithoutTheCallback) {
  Configure(Config(kArena, 256));
  std::vector<void*> blocks;
  for (int i = 0; i < 256; ++i) blocks.push_back(Alloc(1));
  for (void* block : blocks) ASSERT_NE(block, nullptr);
  EXPECT_EQ(Alloc(1), nullptr);
  EXPECT_EQ(g_log.calls, 0);

  // Handles go back on the stack and are taken again.
  HeapHandle* given = heap_.FindHandle(blocks[17]);
  heap_.FreePointer(blocks[17]);
  HeapHandle* taken = heap_.Allocate(1, kHeapFirstFit, nullptr, -1);
  // Handles go back on top of the stack, so the one just given back is the next taken.
  EXPECT_EQ(taken, given);
  EXPECT_EQ(heap_.GetLiveCount(), 256u);
}

// Only the exact user pointer of a live block maps to a handle. Arena edges, interior pointers,
// freed blocks, the free rest and the handle table are all refused.
TEST_F(HeapTest, FindHandleAcceptsOnlyUserPointersOfLiveBlocks) {
  Configure(Config(kArena));
  HeapHandle* live = heap_.Allocate(256, kHeapFirstFit, nullptr, -1);
  void* released = Alloc(64);
  void* last = Alloc(64);
  heap_.FreePointer(released);
  uint8_t* block = heap_.GetArenaBlock();
  int local = 0;

  EXPECT_EQ(heap_.FindHandle(live->pointer), live);
  const void* rejected[] = {
      nullptr,
      &local,
      block,
      block + heap_.GetArenaSize(),
      static_cast<uint8_t*>(live->pointer) + 64,  // inside a block
      static_cast<uint8_t*>(live->pointer) + 8,
      released,
      UserOf(TailOf(last)->nextHead),  // the free rest of the region
      heap_.GetHandleTable(),
  };
  for (const void* pointer : rejected) EXPECT_EQ(heap_.FindHandle(pointer), nullptr) << pointer;

  // Releasing any of them changes nothing.
  for (const void* pointer : rejected) heap_.FreePointer(const_cast<void*>(pointer));
  // Releasing each refused pointer left the two live blocks untouched.
  EXPECT_EQ(heap_.GetLiveCount(), 2u);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

// The second release uses a restored copy of a handle already given back. Afterwards the counters
// must be zero and the layout intact.
TEST_F(HeapTest, ReleasingMoreThanWasTakenResetsTheBooks) {
  Configure(Config(kArena));
  HeapHandle* handle = heap_.Allocate(64, kHeapLastFit, nullptr, -1);
  HeapHandle copy = *handle;
  heap_.Release(handle);
  *handle = copy;  // a stale copy of a handle given back
  heap_.Release(handle);
  EXPECT_EQ(heap_.GetLiveCount(), 0u);
  EXPECT_EQ(heap_.GetStatistics().liveLastFit, 0u);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

TEST_F(HeapTest, ReallocateCopiesTheSmallerOfBothSizes) {
  Configure(Config(kArena));
  auto* old = static_cast<uint8_t*>(Alloc(256));
  std::memset(old, 0xAB, 256);
  // Even a shrink moves the data into a fresh first-fit block and gives the old block back.
  auto* smaller = static_cast<uint8_t*>(heap_.Reallocate(old, 20, "r", 1));
  ASSERT_NE(smaller, nullptr);
  EXPECT_NE(smaller, old);
  EXPECT_EQ(heap_.FindHandle(old), nullptr);
  // 20 bytes take the 64-byte minimum block.
  EXPECT_EQ(heap_.FindHandle(smaller)->size, 64u);
  // 20 bytes rounded up to 16 is 32 copied; the rest of the fresh block is untouched.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(smaller[i], i < 32 ? 0xAB : 0) << i;

  auto* larger = static_cast<uint8_t*>(heap_.Reallocate(smaller, 1000, "r", 2));
  ASSERT_NE(larger, nullptr);
  // Growing rounds 1000 up to 1024. The 64 bytes of the smaller block carry over, so the pattern
  // matches the shrink step.
  EXPECT_EQ(heap_.FindHandle(larger)->size, 1024u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(larger[i], i < 32 ? 0xAB : 0) << i;
  EXPECT_EQ(heap_.GetLiveCount(), 1u);
}

// Edge cases for Reallocate. An unconfigured heap gives null. A null old pointer acts as a plain
// allocation. Size 0 releases the old block and gives null. An old pointer the heap does not own
// gives null. A shortage leaves the old block as it was.
TEST_F(HeapTest, ReallocateEdges) {
  EXPECT_EQ(heap_.Reallocate(nullptr, 64, nullptr, -1), nullptr);  // not configured
  Configure(Config(64 * 1024));

  void* fresh = heap_.Reallocate(nullptr, 64, nullptr, -1);
  ASSERT_NE(heap_.FindHandle(fresh), nullptr);
  EXPECT_EQ(heap_.Reallocate(fresh, 0, nullptr, -1), nullptr);
  EXPECT_EQ(heap_.GetLiveCount(), 0u);

  int outside = 0;
  EXPECT_EQ(heap_.Reallocate(&outside, 64, nullptr, -1), nullptr);
  // The new block for the foreign pointer is released again, so no block leaks.
  EXPECT_EQ(heap_.GetLiveCount(), 0u);  // the new block was given back

  void* kept = Alloc(64);
  std::memset(kept, 0x5A, 64);
  // The whole main user size cannot fit while kept is live, so the request fails with a report.
  EXPECT_EQ(heap_.Reallocate(kept, heap_.GetMainUserSize(), "r", 3), nullptr);
  EXPECT_EQ(g_log.code, kErrOutOfMemory);
  ASSERT_NE(heap_.FindHandle(kept), nullptr);  // the old block stays as it was
  EXPECT_EQ(static_cast<uint8_t*>(kept)[63], 0x5A);
}

// Each case damages one field. The check must return kErrFailure and send exactly one
// kErrCorruptHeap report with no file and line -1, and the undamaged block must still be found.
TEST_F(HeapTest, IntegrityCheckFindsEachKindOfDamage) {
  struct Case {
    const char* name;
    void (*damage)(void* block, void* freeRest);
  };
  const Case cases[] = {
      {"overrun into the tail guard", [](void* block, void*) { static_cast<uint8_t*>(block)[64] = 0; }},
      {"head guard", [](void* block, void*) { HeadOf(block)->guard = 0; }},
      {"free block's head guard", [](void*, void* rest) { HeadOf(rest)->guard ^= 1; }},
      {"next-head link", [](void* block, void*) {
         TailOf(block)->nextHead = reinterpret_cast<HeapBlockHead*>(0x1234);
       }},
      {"own-tail link", [](void* block, void*) { HeadOf(block)->ownTail = nullptr; }},
      {"tail's own head", [](void* block, void*) { TailOf(block)->ownHead = HeadOf(block) + 4; }},
      {"free-tree word of a block in use", [](void* block, void*) { HeadOf(block)->freePriority = 1; }},
      {"free tree's largest size", [](void*, void* rest) { HeadOf(rest)->freeUpperLargest = 1; }},
      {"free tree reaching a block in use", [](void* block, void* rest) {
         HeadOf(rest)->freeLower = HeadOf(block);
       }},
      {"free tree reaching past the region", [](void*, void* rest) {
         HeadOf(rest)->freeUpper = reinterpret_cast<HeapBlockHead*>(TailOf(rest) + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heap heap;
    HeapConfig config = Config(kArena);
    ASSERT_EQ(heap.Configure(&config), kOk);
    // The first block sits lowest, block sits directly above it, and rest is the free remainder
    // above both.
    void* first = heap.AllocTagged(nullptr, -1, 64);
    void* block = heap.AllocTagged(nullptr, -1, 64);
    void* rest = UserOf(TailOf(block)->nextHead);
    EXPECT_EQ(heap.CheckIntegrity(), kOk);
    g_log = CallbackLog{};
    c.damage(block, rest);
    EXPECT_EQ(heap.CheckIntegrity(), kErrFailure);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.code, kErrCorruptHeap);
    EXPECT_EQ(g_log.file, nullptr);
    EXPECT_EQ(g_log.line, -1);
    EXPECT_NE(heap.FindHandle(first), nullptr);
  }
}

// When the config's check flag is 0, CheckIntegrity returns kOk without inspecting anything, even
// with a broken guard.
TEST_F(HeapTest, IntegrityCheckIsSkippedWhenItsFlagIsOff) {
  Configure(Config(kArena, 256, 0, 0));
  void* block = Alloc(64);
  HeadOf(block)->guard = 0;
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
  EXPECT_EQ(g_log.calls, 0);
}

// The main region is rounded down to whole 64-byte granules, so blocks from either end stay
// aligned even though the handle area is not a multiple of 64.
TEST_F(HeapTest, BlocksStayOn64ByteBoundariesWhateverTheHandleCount) {
  Configure(Config(kArena, 257));  // a handle area that is not a whole number of granules
  for (size_t size : {1, 63, 65, 100, 200, 1000, 4095}) {
    for (int32_t kind : {kHeapFirstFit, kHeapLastFit}) {
      void* block = Alloc(size, kind);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(Aligned64(block)) << size << " kind " << kind;
      EXPECT_TRUE(Aligned64(TailOf(block)));
    }
  }
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

// An unconfigured heap refuses requests, finds no handles, ignores releases and passes the
// integrity check. After FreeArena the arena is gone but its bounds are kept. A later release
// inside them is ignored without a report, and the heap can be configured again.
TEST_F(HeapTest, AnUnconfiguredOrFreedHeapRefusesEverything) {
  EXPECT_FALSE(heap_.IsReady());
  EXPECT_EQ(heap_.AllocTagged("x", 1, 64), nullptr);
  EXPECT_EQ(heap_.Allocate(64, kHeapFirstFit, "x", 1), nullptr);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
  int local = 0;
  EXPECT_FALSE(heap_.Contains(&local));
  EXPECT_EQ(heap_.FindHandle(&local), nullptr);
  heap_.FreePointer(&local);

  Configure(Config(kArena));
  void* block = Alloc(64);
  heap_.FreeArena();
  EXPECT_FALSE(heap_.IsReady());
  EXPECT_EQ(heap_.GetArenaBlock(), nullptr);
  EXPECT_TRUE(heap_.Contains(block));  // the bounds stay, so late releases are recognised
  EXPECT_EQ(heap_.FindHandle(block), nullptr);
  heap_.FreePointer(block);
  EXPECT_EQ(heap_.Allocate(64, kHeapFirstFit, "x", 1), nullptr);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
  EXPECT_EQ(g_log.calls, 0);

  Configure(Config(kArena));  // a freed heap can take a new arena
  EXPECT_NE(Alloc(64), nullptr);
}

// Damage that leaves every head of the free tree plausible on its own: a leaf moved to an empty
// slot on its proper side of another free block, or linked from there a second time, with the
// largest sizes next to the changed links made to agree. Only the link count and the searches
// from the root can tell.
TEST_F(HeapTest, IntegrityCheckFindsAFreeBlockOutOfPlaceInTheTree) {
  // Each case either moves a leaf or links it a second time.
  struct Case {
    const char* name;
    bool detach;
  };
  for (const Case& c : {Case{"moved", true}, Case{"linked twice", false}}) {
    SCOPED_TRACE(c.name);
    Heap heap;
    HeapConfig config = Config(64 * 1024);
    ASSERT_EQ(heap.Configure(&config), kOk);
    std::vector<void*> blocks;
    // Sixty-four 64-byte blocks, then one block taking the rest, fill the region completely.
    for (int i = 0; i < 64; ++i) blocks.push_back(heap.AllocTagged(nullptr, -1, 64));
    const auto rest = static_cast<size_t>(TailOf(blocks.back())->nextHead->size);
    ASSERT_NE(heap.AllocTagged(nullptr, -1, rest), nullptr);
    std::vector<HeapBlockHead*> holes;
    // Only the even blocks are freed, so the odd blocks between them keep the 32 holes from
    // merging and each hole is its own node of the free tree.
    for (int i = 0; i < 64; i += 2) {
      heap.FreePointer(blocks[i]);
      holes.push_back(HeadOf(blocks[i]));
    }
    ASSERT_EQ(heap.CheckIntegrity(), kOk);

    // Finds the hole whose lower or upper link points at child, or null for the root.
    auto parentOf = [&holes](const HeapBlockHead* child) -> HeapBlockHead* {
      for (HeapBlockHead* hole : holes) {
        if (hole->freeLower == child || hole->freeUpper == child) return hole;
      }
      return nullptr;
    };
    auto isLeaf = [](const HeapBlockHead* hole) {
      return hole->freeLower == nullptr && hole->freeUpper == nullptr;
    };
    HeapBlockHead* leaf = nullptr;
    HeapBlockHead* parent = nullptr;
    // The leaf must have a parent, so that moving it away changes a link.
    for (HeapBlockHead* hole : holes) {
      if (isLeaf(hole) && (parent = parentOf(hole)) != nullptr) {
        leaf = hole;
        break;
      }
    }
    ASSERT_NE(leaf, nullptr);
    HeapBlockHead* other = nullptr;
    // A second leaf, distinct from the moved leaf and its parent, takes the extra link.
    for (HeapBlockHead* hole : holes) {
      if (hole != leaf && hole != parent && isLeaf(hole)) other = hole;
    }
    ASSERT_NE(other, nullptr);

    // Every other head on the way keeps a hole of the same size, so its largest sizes stay right.
    if (c.detach) {
      if (parent->freeLower == leaf) {
        parent->freeLower = nullptr;
        parent->freeLowerLargest = 0;
      } else {
        parent->freeUpper = nullptr;
        parent->freeUpperLargest = 0;
      }
    }
    // The leaf goes on the side of other that its address calls for, so an ordering check at other
    // alone passes.
    if (Address(leaf) < Address(other)) {
      other->freeLower = leaf;
      other->freeLowerLargest = 1;
    } else {
      other->freeUpper = leaf;
      other->freeUpperLargest = 1;
    }
    EXPECT_EQ(heap.CheckIntegrity(), kErrFailure);
  }
}

// A plain model of one region's layout: its blocks from the bottom, as offsets from its first
// head. Each request walks every block, used or free, and blocks split and merge by the heap's
// rules, so the heap must agree with it block for block after every step.
class ReferenceRegion {
 public:
  // Mirrors one heap block: the head's offset from the region's first head, its user size, and
  // whether it is free.
  struct Block {
    size_t offset;  // of the head, from the region's first head
    int64_t size;
    bool free;
    bool operator==(const Block&) const = default;
  };

  // A region starts as one free block holding its whole user size.
  explicit ReferenceRegion(size_t userSize) : blocks_{{0, static_cast<int64_t>(userSize), true}} {}

  // The offset of the user data handed out, or -1 when nothing fits.
  int64_t Allocate(int64_t rounded, int32_t kind) {
    // Find returns the lowest free block that fits, or the highest one for last fit. Second-region
    // requests also scan from the bottom.
    const int index = Find(rounded, kind);
    if (index < 0) return -1;
    Block& block = blocks_[index];
    // Rest is what remains after the request and a new head and tail of 128 bytes. With 256 free
    // and 64 asked, rest is 64 and the block splits. With 192 free it is 0, so the whole block is
    // handed out and keeps size 192.
    const int64_t rest = block.size - rounded - 128;
    if (rest <= 0) {
      block.free = false;
      return static_cast<int64_t>(block.offset + 64);
    }
    // Last fit keeps the lower part free at the same head and puts the used block above it. From a
    // block at 0 of size 1024 with 128 asked, rest is 768 and the new head sits at 128 + 768 =
    // 896.
    if (kind == kHeapLastFit) {
      block.size = rest;
      const Block upper{block.offset + 128 + static_cast<size_t>(rest), rounded, false};
      blocks_.insert(blocks_.begin() + index + 1, upper);
      return static_cast<int64_t>(upper.offset + 64);
    }
    // First fit turns the lower part into the used block and leaves the remainder free above it.
    block.size = rounded;
    block.free = false;
    const Block upper{block.offset + 128 + static_cast<size_t>(rounded), rest, true};
    blocks_.insert(blocks_.begin() + index + 1, upper);
    return static_cast<int64_t>(blocks_[index].offset + 64);
  }

  // Finds the block by its user offset, 64 bytes after its head. It merges with a free neighbour
  // below first, shifting the index to the merged block, and then with a free neighbour above.
  void Release(size_t userOffset) {
    size_t index = 0;
    while (blocks_[index].offset + 64 != userOffset) ++index;
    blocks_[index].free = true;
    if (index > 0 && blocks_[index - 1].free) {
      MergeWithNext(index - 1);
      --index;
    }
    if (index + 1 < blocks_.size() && blocks_[index + 1].free) MergeWithNext(index);
  }

  const std::vector<Block>& Blocks() const { return blocks_; }

 private:
  int Find(int64_t rounded, int32_t kind) const {
    const int count = static_cast<int>(blocks_.size());
    for (int step = 0; step < count; ++step) {
      const int index = kind == kHeapLastFit ? count - 1 - step : step;
      if (blocks_[index].free && blocks_[index].size >= rounded) return index;
    }
    return -1;
  }

  void MergeWithNext(size_t index) {
    // The merged block absorbs the neighbour's user bytes plus the head and tail that no longer
    // separate them.
    blocks_[index].size += blocks_[index + 1].size + 128;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  }

  std::vector<Block> blocks_;
};

// Reads the heap's real layout into model form, with the size's magnitude and free for a
// non-negative size.
std::vector<ReferenceRegion::Block> LayoutOf(const HeapBlockHead* first) {
  std::vector<ReferenceRegion::Block> blocks;
  for (const HeapBlockHead* head = first; head != nullptr; head = head->ownTail->nextHead) {
    blocks.push_back({Address(head) - Address(first), head->size >= 0 ? head->size : -head->size,
                      head->size >= 0});
  }
  return blocks;
}

// Thousands of requests of all three kinds, releases by pointer and by handle and reallocations,
// in both regions, with many blocks live: every request lands where the walk over all blocks puts
// it, and the layout matches the model after every step.
TEST_F(HeapTest, EveryRequestLandsWhereAWalkOverAllBlocksPutsIt) {
  // Four seeds give four independent request sequences against a 4 MiB arena with a 256 KiB second
  // region.
  for (uint32_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    Heap heap;
    HeapConfig config = Config(4u << 20, 1024, 256 * 1024);
    ASSERT_EQ(heap.Configure(&config), kOk);
    const HeapBlockHead* mainFirst = heap.GetFirstHead();
    const HeapBlockHead* secondFirst = heap.GetSecondFirstHead();
    ReferenceRegion mainModel(heap.GetMainUserSize());
    ReferenceRegion secondModel(heap.GetSecondUserSize());
    // A block's region is read from its head's kind, so releases go to the matching model.
    auto modelOf = [&](const void* pointer) -> ReferenceRegion& {
      return HeadOf(const_cast<void*>(pointer))->kind == kHeapSecondRegion ? secondModel : mainModel;
    };
    auto offsetOf = [&](const void* pointer) {
      const HeapBlockHead* first =
          HeadOf(const_cast<void*>(pointer))->kind == kHeapSecondRegion ? secondFirst : mainFirst;
      return Address(pointer) - Address(first);
    };

    uint32_t state = seed;
    // A linear congruential step. The low 8 bits, which repeat with short periods, are dropped.
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return state >> 8;
    };
    // Ten draws in sixteen ask for up to 256 bytes, five for up to 4096, and one for up to 65536.
    auto nextSize = [&next] {
      const uint32_t r = next();
      if (r % 16 < 10) return size_t{1} + r / 16 % 256;
      if (r % 16 < 15) return size_t{1} + r / 16 % 4096;
      return size_t{1} + r / 16 % 65536;
    };
    std::vector<HeapHandle*> live;
    for (int step = 0; step < 6000; ++step) {
      SCOPED_TRACE(step);
      const uint32_t choice = next() % 100;
      // A release happens 40 percent of the time, or whenever 600 blocks are live. That keeps the
      // live count under the 1024 handles, so a failure can only come from a shortage of bytes,
      // which the model predicts.
      if (!live.empty() && (choice < 40 || live.size() >= 600)) {
        const size_t index = next() % live.size();
        HeapHandle* handle = live[index];
        live[index] = live.back();
        live.pop_back();
        void* pointer = handle->pointer;
        modelOf(pointer).Release(offsetOf(pointer));
        // The parity of the choice decides between release by pointer and release by handle, so
        // both paths are exercised.
        if (choice % 2 == 0) {
          heap.FreePointer(pointer);
        } else {
          heap.FreeByHandle(handle);
        }
      } else if (!live.empty() && choice < 46) {
        // A reallocation takes a new first-fit block before it gives the old one back.
        const size_t index = next() % live.size();
        void* old = live[index]->pointer;
        const size_t size = nextSize();
        // Reallocate always asks for a first-fit block in the main region, even for a
        // second-region block. The model allocates first and releases the old block only if the
        // new one fits, as the heap does.
        const int64_t expected = mainModel.Allocate(static_cast<int64_t>((size + 63) / 64 * 64), kHeapFirstFit);
        if (expected >= 0) modelOf(old).Release(offsetOf(old));
        void* fresh = heap.Reallocate(old, size, nullptr, -1);
        if (expected < 0) {
          ASSERT_EQ(fresh, nullptr);
        } else {
          ASSERT_NE(fresh, nullptr);
          ASSERT_EQ(offsetOf(fresh), static_cast<size_t>(expected));
          // Reallocate returns only a pointer, so the new handle is looked up from it.
          live[index] = heap.FindHandle(fresh);
        }
      } else {
        // Choices ending in 0 to 5 are first fit, 6 and 7 are last fit, and 8 and 9 use the second
        // region.
        const int32_t kind = choice % 10 < 6 ? kHeapFirstFit : choice % 10 < 8 ? kHeapLastFit : kHeapSecondRegion;
        const size_t size = nextSize();
        ReferenceRegion& model = kind == kHeapSecondRegion ? secondModel : mainModel;
        // The model takes the size already rounded up to 64, as the heap rounds it.
        const int64_t expected = model.Allocate(static_cast<int64_t>((size + 63) / 64 * 64), kind);
        HeapHandle* handle = heap.Allocate(size, kind, nullptr, -1);
        if (expected < 0) {
          ASSERT_EQ(handle, nullptr);
        } else {
          ASSERT_NE(handle, nullptr);
          ASSERT_EQ(offsetOf(handle->pointer), static_cast<size_t>(expected));
          live.push_back(handle);
        }
      }
      ASSERT_EQ(LayoutOf(mainFirst), mainModel.Blocks());
      ASSERT_EQ(LayoutOf(secondFirst), secondModel.Blocks());
      // The full check runs only every 50 steps to keep the run short. The layout comparison above
      // still runs every step.
      if (step % 50 == 0) {
        ASSERT_EQ(heap.CheckIntegrity(), kOk);
      }
    }
    // Once every remaining block is released, each region must be back to one free block.
    for (HeapHandle* handle : live) heap.FreeByHandle(handle);
    EXPECT_EQ(heap.GetFirstHead()->size, static_cast<int64_t>(heap.GetMainUserSize()));
    EXPECT_EQ(heap.GetSecondFirstHead()->size, static_cast<int64_t>(heap.GetSecondUserSize()));
    EXPECT_EQ(heap.CheckIntegrity(), kOk);
  }
}

// intact starts true and the thread clears it on a failed request or a block whose marks changed.
struct StressArgs {
  Heap* heap;
  uint32_t seed;
  bool intact;
};

// Each thread keeps 16 slots, chosen by the top 4 bits of its generator. An empty slot gets 1 to
// 2000 bytes filled with a mark byte, using last fit on even slots and first fit on odd ones. A
// full slot has its first and last bytes checked against the mark and is then released. A block
// overlapping another thread's block would show up as a changed mark.
uint32_t Stress(void* argument) {
  auto* args = static_cast<StressArgs*>(argument);
  uint32_t state = args->seed;
  HeapHandle* held[16] = {};
  uint8_t marks[16] = {};
  for (int step = 0; step < 3000; ++step) {
    state = state * 1664525u + 1013904223u;
    const int slot = static_cast<int>(state >> 28);
    if (held[slot] != nullptr) {
      auto* bytes = static_cast<uint8_t*>(held[slot]->pointer);
      // handle->size is the rounded block size, and the memset filled all of it, so the last byte
      // is checked too.
      if (bytes[0] != marks[slot] || bytes[held[slot]->size - 1] != marks[slot]) args->intact = false;
      if (slot % 2 == 0) {
        args->heap->FreeByHandle(held[slot]);
      } else {
        args->heap->FreePointer(bytes);
      }
      held[slot] = nullptr;
      continue;
    }
    const size_t size = 1 + (state >> 8) % 2000;
    held[slot] = args->heap->Allocate(size, slot % 2 == 0 ? kHeapLastFit : kHeapFirstFit, nullptr, -1);
    // At most 64 blocks of under 2048 bytes each are live across all threads, far less than the 8
    // MiB arena and the 1024 handles, so a null result counts as damage.
    if (held[slot] == nullptr) {
      args->intact = false;
      continue;
    }
    marks[slot] = static_cast<uint8_t>(state);
    std::memset(held[slot]->pointer, marks[slot], held[slot]->size);
  }
  // Empty slots hold null, which FreeByHandle ignores.
  for (HeapHandle* handle : held) args->heap->FreeByHandle(handle);
  return 0;
}

TEST_F(HeapTest, ThreadsShareTheHeapUnderItsLock) {
  Configure(Config(8u << 20, 1024));
  StressArgs args[4];
  platform::Thread threads[4];
  for (int i = 0; i < 4; ++i) {
    args[i] = StressArgs{&heap_, 17u + static_cast<uint32_t>(i), true};
    ASSERT_TRUE(threads[i].Start(Stress, &args[i]));
  }
  for (platform::Thread& thread : threads) thread.Wait();
  for (const StressArgs& a : args) EXPECT_TRUE(a.intact);
  EXPECT_EQ(heap_.GetLiveCount(), 0u);
  // With every thread's blocks released, the main region must have merged back into a single free
  // block.
  EXPECT_EQ(heap_.GetFirstHead()->size, static_cast<int64_t>(heap_.GetMainUserSize()));
  EXPECT_EQ(heap_.GetStatistics().usedBytes, 0u);
  EXPECT_EQ(heap_.CheckIntegrity(), kOk);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds poison the user bytes of free blocks, so a read after release is caught.
TEST(HeapSanitizer, AReadOfAReleasedBlockIsReported) {
  // The threadsafe style re-executes the test binary for the child, so the child starts with no
  // other threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The read goes through a volatile pointer, so it is not optimized away and the sanitizer sees
  // it touch poisoned bytes.
  EXPECT_DEATH(
      {
        Heap heap;
        HeapConfig config = Config(kArena);
        heap.Configure(&config);
        auto* block = static_cast<volatile uint8_t*>(heap.AllocTagged(nullptr, -1, 64));
        heap.FreePointer(const_cast<uint8_t*>(block));
        std::printf("%d\n", block[1]);
      },
      "use-after-poison");
}
#endif
