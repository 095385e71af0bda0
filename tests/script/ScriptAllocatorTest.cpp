// The allocation function of the script states and its heap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/GlobalNew.h"
#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptObject.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptAllocatorTest = ScriptTest;

// A state's record over a heap, with a budget larger than any heap of these tests.
ScriptMemory MemoryOf(Heap* heap, size_t budget = size_t{1} << 30) {
  ScriptMemory memory;
  memory.heap = heap;
  memory.budget = budget;
  return memory;
}

TEST_F(ScriptAllocatorTest, AllocatesGrowsShrinksAndFreesInTheHeap) {
  Heap heap;
  const HeapConfig config{1u << 20, 256, 0, 1, nullptr};
  ASSERT_EQ(heap.Configure(&config), kOk);
  ScriptMemory memory = MemoryOf(&heap);

  auto* block = static_cast<char*>(ScriptAllocate(&memory, nullptr, 0, 100));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(heap.Contains(block));
  std::memcpy(block, "script", 7);
  auto* grown = static_cast<char*>(ScriptAllocate(&memory, block, 100, 5000));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "script");
  auto* shrunk = static_cast<char*>(ScriptAllocate(&memory, grown, 5000, 10));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_STREQ(shrunk, "script");
  EXPECT_EQ(heap.GetLiveCount(), 1u);
  EXPECT_EQ(ScriptAllocate(&memory, shrunk, 10, 0), nullptr);
  EXPECT_EQ(heap.GetLiveCount(), 0u);
  EXPECT_EQ(ScriptAllocate(&memory, nullptr, 0, 0), nullptr);  // freeing nothing
  EXPECT_EQ(ScriptAllocate(&memory, nullptr, 0, 2u << 20), nullptr);  // more than the arena
  EXPECT_EQ(heap.CheckIntegrity(), kOk);
}

TEST_F(ScriptAllocatorTest, AShrinkNeverFailsWhenTheHeapIsFull) {
  Heap heap;
  const HeapConfig config{64u << 10, 256, 0, 1, nullptr};
  ASSERT_EQ(heap.Configure(&config), kOk);
  ScriptMemory memory = MemoryOf(&heap);
  auto* big = static_cast<char*>(ScriptAllocate(&memory, nullptr, 0, 4096));
  ASSERT_NE(big, nullptr);
  std::strcpy(big, "kept");
  // Fill what is left, so no new block of any size can be had.
  while (ScriptAllocate(&memory, nullptr, 0, 64) != nullptr) {
  }
  EXPECT_EQ(ScriptAllocate(&memory, big, 4096, 8192), nullptr);  // a growth may fail
  EXPECT_EQ(ScriptAllocate(&memory, big, 4096, 16), big);          // a shrink may not
  EXPECT_STREQ(big, "kept");
}

TEST_F(ScriptAllocatorTest, AnUnconfiguredHeapRefusesEveryBlock) {
  Heap heap;
  ScriptMemory memory = MemoryOf(&heap);
  EXPECT_EQ(ScriptAllocate(&memory, nullptr, 0, 64), nullptr);
  EXPECT_FALSE(memory.refused);  // a shortage of the heap is not a budget's refusal
  // The game's heap is not configured in this process: no state can be made in it.
  SetScriptHeap(nullptr);
  EXPECT_EQ(GetScriptHeap(), &Heap::Instance());
  ScriptObject script;
  EXPECT_EQ(script.GetStatus(), kScriptError);
  EXPECT_EQ(script.GetError(), kScriptErrorNoState);
}

// Budgets in bytes as Lua counts them (the sizes it asks for, not the heap's 64-byte granules).
TEST_F(ScriptAllocatorTest, AGrowthPastTheBudgetFailsAndIsRecorded) {
  ScriptMemory memory = MemoryOf(&ScriptTestHeap(), 1000);
  void* a = ScriptAllocate(&memory, nullptr, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(memory.used, 600u);
  void* b = ScriptAllocate(&memory, nullptr, 0, 400);  // exactly the budget
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(memory.used, 1000u);
  EXPECT_FALSE(memory.refused);
  EXPECT_EQ(ScriptAllocate(&memory, nullptr, 0, 1), nullptr);
  EXPECT_TRUE(memory.refused);
  EXPECT_EQ(ScriptAllocate(&memory, a, 600, 601), nullptr);  // a growth of the old block too
  EXPECT_EQ(memory.used, 1000u);
  void* shrunk = ScriptAllocate(&memory, a, 600, 100);  // a shrink at the budget works
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(memory.used, 500u);
  void* regrown = ScriptAllocate(&memory, shrunk, 100, 600);  // room again
  ASSERT_NE(regrown, nullptr);
  EXPECT_EQ(ScriptAllocate(&memory, regrown, 600, 0), nullptr);
  EXPECT_EQ(ScriptAllocate(&memory, b, 400, 0), nullptr);
  EXPECT_EQ(memory.used, 0u);
}

TEST_F(ScriptAllocatorTest, StatesOfOnePoolShareItsBudget) {
  ScriptMemory pool = MemoryOf(nullptr, 1000);
  ScriptMemory first = MemoryOf(&ScriptTestHeap(), 800);
  ScriptMemory second = MemoryOf(&ScriptTestHeap(), 800);
  first.pool = &pool;
  second.pool = &pool;
  void* a = ScriptAllocate(&first, nullptr, 0, 700);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ScriptAllocate(&second, nullptr, 0, 400), nullptr);  // within its own, not the pool's
  EXPECT_TRUE(second.refused);
  EXPECT_FALSE(first.refused);
  void* b = ScriptAllocate(&second, nullptr, 0, 300);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool.used, 1000u);
  ScriptAllocate(&first, a, 700, 0);
  ScriptAllocate(&second, b, 300, 0);
  EXPECT_EQ(pool.used, 0u);
  EXPECT_EQ(first.used + second.used, 0u);
}

// A script that keeps allocating meets Lua's memory error at its state's budget, whether or not
// it catches it, and closing the state gives every byte back to the pool.
TEST_F(ScriptAllocatorTest, AScriptThatKeepsAllocatingStopsAtItsBudget) {
  SetScriptMemoryBudget(256u << 10);
  ScriptMemory pool = MemoryOf(nullptr);
  const uint32_t liveBefore = ScriptTestHeap().GetLiveCount();
  {
    ScriptObject script(&pool);
    script.OpenLibraries(kScriptLibBase | kScriptLibString);
    EXPECT_EQ(RunText(script,
                      "t = {}\n"
                      "caught = 0\n"
                      "if not pcall(function()\n"
                      "  for i = 1, 100000 do t[i] = string.rep('x', 1000) .. i end\n"
                      "end) then caught = 1 end\n"),
              1);
    EXPECT_TRUE(script.RanOutOfMemory());
    EXPECT_EQ(GlobalNumber(script, "caught"), 1.0f);
    EXPECT_LE(script.GetMemoryUsage(), size_t{256} << 10);
    EXPECT_GT(pool.used, size_t{200} << 10);
    ScriptObject uncaught(&pool);
    uncaught.OpenLibraries(kScriptLibBase | kScriptLibString);
    EXPECT_EQ(RunText(uncaught, "t = {} for i = 1, 100000 do t[i] = string.rep('y', 1000) .. i end"), 0);
    EXPECT_EQ(uncaught.GetError(), LUA_ERRMEM);
  }
  EXPECT_EQ(pool.used, 0u);
  EXPECT_EQ(ScriptTestHeap().GetLiveCount(), liveBefore);
  SetScriptMemoryBudget(0);
  EXPECT_EQ(GetScriptMemoryBudget(), kScriptDefaultMemoryBudget);
}

// In a child process, whose game heap may be configured: every block of a state lands in it.
int g_failures = 0;
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  ++g_failures;
}

int StatesInTheGamesHeap() {
  Heap& heap = Heap::Instance();
  const HeapConfig config{32u << 20, 32768, 0, 1, nullptr};
  Check(heap.Configure(&config) == kOk, "configure");
  SetScriptHeap(nullptr);
  const uint32_t live = heap.GetLiveCount();
  auto* script = new ScriptObject;
  Check(script->GetStatus() == kScriptReady, "state made");
  Check(heap.Contains(script), "the object itself comes from the heap");
  lua_State* thread = nullptr;
  script->GetThread(&thread);
  Check(heap.FindHandle(thread) != nullptr, "the thread is a block of the heap");
  script->OpenLibraries(0xFF);
  Check(heap.GetLiveCount() > live + 100, "the libraries live in the heap");
  script->Release();
  Check(heap.GetLiveCount() == live, "closing the state gives every block back");
  Check(heap.CheckIntegrity() == kOk, "heap intact");
  return g_failures;
}

TEST_F(ScriptAllocatorTest, StatesLiveInTheGamesHeapOnceItIsConfigured) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StatesInTheGamesHeap()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
