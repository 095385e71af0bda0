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

TEST_F(ScriptAllocatorTest, AllocatesGrowsShrinksAndFreesInTheHeap) {
  Heap heap;
  const HeapConfig config{1u << 20, 256, 0, 1, nullptr};
  ASSERT_EQ(heap.Configure(&config), kOk);

  auto* block = static_cast<char*>(ScriptAllocate(&heap, nullptr, 0, 100));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(heap.Contains(block));
  std::memcpy(block, "script", 7);
  auto* grown = static_cast<char*>(ScriptAllocate(&heap, block, 100, 5000));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "script");
  auto* shrunk = static_cast<char*>(ScriptAllocate(&heap, grown, 5000, 10));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_STREQ(shrunk, "script");
  EXPECT_EQ(heap.GetLiveCount(), 1u);
  EXPECT_EQ(ScriptAllocate(&heap, shrunk, 10, 0), nullptr);
  EXPECT_EQ(heap.GetLiveCount(), 0u);
  EXPECT_EQ(ScriptAllocate(&heap, nullptr, 0, 0), nullptr);  // freeing nothing
  EXPECT_EQ(ScriptAllocate(&heap, nullptr, 0, 2u << 20), nullptr);  // more than the arena
  EXPECT_EQ(heap.CheckIntegrity(), kOk);
}

TEST_F(ScriptAllocatorTest, AShrinkNeverFailsWhenTheHeapIsFull) {
  Heap heap;
  const HeapConfig config{64u << 10, 256, 0, 1, nullptr};
  ASSERT_EQ(heap.Configure(&config), kOk);
  auto* big = static_cast<char*>(ScriptAllocate(&heap, nullptr, 0, 4096));
  ASSERT_NE(big, nullptr);
  std::strcpy(big, "kept");
  // Fill what is left, so no new block of any size can be had.
  while (ScriptAllocate(&heap, nullptr, 0, 64) != nullptr) {
  }
  EXPECT_EQ(ScriptAllocate(&heap, big, 4096, 8192), nullptr);  // a growth may fail
  EXPECT_EQ(ScriptAllocate(&heap, big, 4096, 16), big);          // a shrink may not
  EXPECT_STREQ(big, "kept");
}

TEST_F(ScriptAllocatorTest, AnUnconfiguredHeapRefusesEveryBlock) {
  Heap heap;
  EXPECT_EQ(ScriptAllocate(&heap, nullptr, 0, 64), nullptr);
  // The game's heap is not configured in this process: no state can be made in it.
  SetScriptHeap(nullptr);
  EXPECT_EQ(GetScriptHeap(), &Heap::Instance());
  ScriptObject script;
  EXPECT_EQ(script.GetStatus(), kScriptError);
  EXPECT_EQ(script.GetError(), kScriptErrorNoState);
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
