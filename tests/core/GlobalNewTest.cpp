// The global allocation path. This process never configures the heap singleton itself: the checks
// that need it configured run in a child process (a death test in the re-executing style), so the
// test framework's own allocations never land in an arena that a test gives back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/AlignedAlloc.h"
#include "core/GlobalNew.h"
#include "core/Heap.h"
#include "tests/core/PointerAddress.h"

namespace {

bool Aligned(const void* pointer, size_t alignment) { return Address(pointer) % alignment == 0; }
uint8_t OffsetByte(const void* pointer) { return *reinterpret_cast<const uint8_t*>(Address(pointer) - 1); }

struct alignas(256) WideAligned {
  uint8_t bytes[300];
};

TEST(AlignedAlloc, KeepsTheDistanceToTheSystemBlockInTheByteBefore) {
  for (size_t size : {0, 1, 63, 64, 65, 1000, 70000}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(AllocAligned64(size));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Aligned(block, 64));
    EXPECT_GE(OffsetByte(block), 1);
    EXPECT_LE(OffsetByte(block), 64);
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(i);
    FreeAligned64(block);
  }
  FreeAligned64(nullptr);
  EXPECT_EQ(AllocAligned64(SIZE_MAX - 10), nullptr);
}

TEST(GlobalNew, BeforeConfigurationEveryAllocationIsAnAlignedSystemBlock) {
  ASSERT_EQ(g_heapReady, 0);
  EXPECT_EQ(g_heapArenaStart, 0xFEFEFEFEu);
  EXPECT_EQ(g_heapArenaEnd, 0xFEFEFEFEu);

  void* empty = ::operator new(0);  // a fresh 64-byte system block
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(Aligned(empty, 64));
  EXPECT_GE(OffsetByte(empty), 1);
  ::operator delete(empty);

  int* number = new int(5);
  char* text = new char[100];
  void* tagged = NewTagged(100, "GlobalNewTest.cpp", 1);
  auto* wide = new WideAligned;
  EXPECT_TRUE(Aligned(number, 64));
  EXPECT_TRUE(Aligned(text, 64));
  EXPECT_TRUE(Aligned(tagged, 64));
  EXPECT_TRUE(Aligned(wide, 256));
  delete number;
  delete[] text;
  ReleaseMemory(tagged);
  delete wide;
  ReleaseMemory(nullptr);
  ReleaseObjectMemory(nullptr);
}

TEST(GlobalNew, TheUnconfiguredSingletonRefusesAndIgnores) {
  Heap& heap = Heap::Instance();
  EXPECT_FALSE(heap.IsReady());
  EXPECT_EQ(heap.AllocTagged("x", 1, 64), nullptr);
  EXPECT_EQ(heap.Reallocate(nullptr, 64, "x", 1), nullptr);
  EXPECT_EQ(heap.CheckIntegrity(), kOk);
  void* block = ::operator new(64);
  EXPECT_EQ(heap.FindHandle(block), nullptr);
  heap.FreePointer(block);  // outside the arena: ignored, the block stays the caller's
  static_cast<uint8_t*>(block)[0] = 1;
  ::operator delete(block);
}

// Child-process checks: each failure is printed and counted, and the exit code carries the count.
int g_failures = 0;
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  ++g_failures;
}

Result g_lastCode = kOk;
const char* g_lastFile = nullptr;
int g_lastLine = 0;
void RecordError(Result code, const char* file, int line) {
  g_lastCode = code;
  g_lastFile = file;
  g_lastLine = line;
}

int RoutedChecks() {
  void* early = ::operator new(40);
  HeapConfig config{16u << 20, 4096, 0, 1, RecordError};
  Heap& heap = Heap::Instance();
  Check(heap.Configure(&config) == kOk, "configure");
  Check(g_heapReady == 1, "ready flag");
  Check(g_heapArenaStart == Address(heap.GetArenaBlock()), "arena start");
  Check(g_heapArenaEnd == Address(heap.GetArenaBlock()) + heap.GetArenaSize(), "arena end");
  const uint32_t live = heap.GetLiveCount();

  int* number = new int(5);
  Check(heap.FindHandle(number) != nullptr && Aligned(number, 64), "new lands on a heap block");
  delete number;
  Check(heap.GetLiveCount() == live, "delete gives the block back");

  char* text = new char[100];
  Check(heap.FindHandle(text) != nullptr, "new[] lands on a heap block");
  delete[] text;
  void* sized = ::operator new(100);
  ::operator delete(sized, 100);
  int* quiet = new (std::nothrow) int(3);
  Check(heap.FindHandle(quiet) != nullptr, "nothrow new lands on a heap block");
  delete quiet;
  void* aligned32 = ::operator new(100, std::align_val_t{32});
  Check(heap.FindHandle(aligned32) != nullptr, "alignment 32 lands on a heap block");
  ::operator delete(aligned32, std::align_val_t{32});
  auto* wide = new WideAligned;
  Check(!heap.Contains(wide) && Aligned(wide, 256), "alignment 256 comes from the system");
  delete wide;
  Check(heap.GetLiveCount() == live, "every form gives its block back");

  // Once configured there is no fallback: a request of 0 bytes is null, and so is a shortage for
  // the callers that are ready for one (the plain forms stop the program, see below).
  Check(::operator new(0) == nullptr, "new of 0 bytes");
  Check(::operator new(size_t{1} << 40, std::nothrow) == nullptr, "nothrow new beyond the arena");
  Check(::operator new[](size_t{1} << 40, std::nothrow) == nullptr, "nothrow new[] beyond the arena");
  Check(g_lastCode == kErrOutOfMemory && g_lastFile == nullptr && g_lastLine == -1, "untagged shortage");
  Check(NewTagged(32u << 20, "Loader.cpp", 12) == nullptr, "tagged shortage");
  Check(g_lastLine == 12, "tagged shortage reports its line");

  // A block handed out before configuration lies outside the arena and is still given back.
  Check(!heap.Contains(early), "early block outside the arena");
  ::operator delete(early);

  // After the arena is given back, its blocks are ignored and new blocks come from the system.
  void* orphan = ::operator new(64);
  heap.FreeArena();
  Check(g_heapReady == 0, "ready flag cleared");
  ::operator delete(orphan);
  void* late = ::operator new(64);
  Check(late != nullptr && !heap.Contains(late) && Aligned(late, 64), "system block after the arena");
  ::operator delete(late);
  return g_failures;
}

TEST(GlobalNew, OnceConfiguredEveryFormGoesToTheHeap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(RoutedChecks()), ::testing::ExitedWithCode(0), "");
}

// A plain new that finds no block ends the program with the out-of-memory code and a message,
// before anything can write through a null block: the standard containers count on a block.
void ExhaustWithPlainNew(int form) {
  HeapConfig config{4u << 20, 256, 0, 0, nullptr};
  if (Heap::Instance().Configure(&config) != kOk) std::_Exit(2);
  const size_t beyond = size_t{8} << 20;
  switch (form) {
    case 0: {
      std::vector<uint8_t> pixels(beyond);
      pixels[0] = 1;
      break;
    }
    case 1:
      delete[] new uint8_t[beyond];
      break;
    case 2:
      ::operator delete(::operator new(beyond, std::align_val_t{32}), std::align_val_t{32});
      break;
  }
  std::_Exit(0);
}

TEST(GlobalNew, APlainNewWithoutABlockStopsTheProgramWithTheOutOfMemoryCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    // Exit status: the low byte of 0x80000003.
    EXPECT_EXIT(ExhaustWithPlainNew(form), ::testing::ExitedWithCode(3),
                "out of memory: no block of 8388608 bytes is left \\(0x80000003\\)");
  }
}

// Built before the heap singleton, so destroyed after it at exit: its delete of an arena block
// must then be ignored.
struct LateOwner {
  void* block = nullptr;
  ~LateOwner() {
    ::operator delete(block);
    std::fprintf(stderr, g_heapReady == 0 ? "late release ignored\n" : "heap still ready\n");
  }
};

void ExitWithABlockOwnedPastTheHeap() {
  static LateOwner owner;
  HeapConfig config{4u << 20, 256, 0, 0, nullptr};
  if (Heap::Instance().Configure(&config) != kOk) std::_Exit(2);
  owner.block = ::operator new(64);
  if (!Heap::Instance().Contains(owner.block)) std::_Exit(3);
  std::exit(0);
}

TEST(GlobalNew, AtExitTheHeapStopsServingBeforeLaterDestructorsRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithABlockOwnedPastTheHeap(), ::testing::ExitedWithCode(0), "late release ignored");
}

}  // namespace
