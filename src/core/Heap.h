#pragma once
// The game's own heap: one system block taken at start-up and carved into blocks of 64-byte
// granules. Each block carries a 64-byte head before and a 64-byte tail after its user data, both
// holding a guard word, so that an overrun is found by the integrity check. Blocks are addressed
// by handles from a preallocated table, so allocating never calls the system once the arena is
// configured. Free blocks are found through a tree threaded through their heads (HeapFreeTree.h)
// that picks the block a walk over all blocks would pick, without passing the blocks in use. One
// lock serialises every allocation and release.
//
// Heap::Instance() is the heap behind the global operator new (GlobalNew.h). Other instances can
// be built for tools and tests; they own their arena but never serve operator new.
#include <cstddef>
#include <cstdint>

#include "core/HeapFreeTree.h"
#include "core/Result.h"
#include "platform/system/CriticalSection.h"

// Receives 0x80000003 when no free block fits a request (with the requester's file and line) and
// 0x80000005 when the integrity check finds a broken guard or link (file null, line -1).
using HeapErrorCallback = void (*)(Result code, const char* file, int line);

// Argument of Heap::Configure.
struct HeapConfig {
  uint32_t arenaSize;       // bytes, rounded up to a multiple of 64
  uint32_t handleCount;     // 256 or less becomes 256
  uint32_t secondSize;      // bytes, rounded up to 64; no second region when 128 or less
  uint32_t checkIntegrity;  // non-zero: Heap::CheckIntegrity walks the blocks
  HeapErrorCallback errorCallback;  // may be null
};

// Where a block is searched for.
enum HeapAllocKind : int32_t {
  kHeapNeverUsed = -1,    // recorded in a head that was never allocated
  kHeapFirstFit = 0,      // first fit from the bottom of the main region
  kHeapLastFit = 1,       // last fit from the top; takes the upper part of a split block
  kHeapSecondRegion = 2,  // first fit in the second region
};

constexpr uint32_t kHeapGuard = 0x12361236u;
constexpr size_t kHeapGranule = 64;
constexpr uint32_t kHeapMinHandles = 256;

struct HeapBlockTail;

// Sits directly before the user data of every block. The words between the handle index and the
// guard place a free block in its region's free tree (HeapFreeTree.h); in a block in use they are
// zero.
struct HeapBlockHead {
  HeapBlockTail* previousTail;  // tail of the block below; null for the first block of a region
  HeapBlockTail* ownTail;
  int64_t size;                 // user bytes: positive when free, negative when in use
  int32_t kind;                 // HeapAllocKind of the last allocation, -1 when never used
  int32_t handleIndex;          // -1 when none
  HeapBlockHead* freeLower;     // free tree: the subtree of free blocks at lower addresses
  HeapBlockHead* freeUpper;     // free tree: the subtree of free blocks at higher addresses
  uint32_t freeLowerLargest;    // free tree: largest size in the lower subtree, in granules
  uint32_t freeUpperLargest;    // free tree: largest size in the upper subtree, in granules
  uint32_t freePriority;        // free tree: a block never lies below one of lower priority
  uint32_t guard;               // kHeapGuard, in the last word
};
static_assert(sizeof(HeapBlockHead) == 64);
static_assert(offsetof(HeapBlockHead, freeLower) == 32);
static_assert(offsetof(HeapBlockHead, freeLowerLargest) == 48);
static_assert(offsetof(HeapBlockHead, freePriority) == 56);
static_assert(offsetof(HeapBlockHead, guard) == 60);

// Sits directly after the user data of every block.
struct HeapBlockTail {
  uint32_t guard;               // kHeapGuard, in the first word, right after the user data
  uint32_t zero0;
  HeapBlockHead* ownHead;
  HeapBlockHead* nextHead;      // head of the block above; null at the end of a region
  uint8_t zero[40];
};
static_assert(sizeof(HeapBlockTail) == 64);
static_assert(offsetof(HeapBlockTail, guard) == 0);

// What the owner of a block keeps: its user pointer and its size (the request rounded up to 64).
struct HeapHandle {
  void* pointer;
  size_t size;
};

// Figures kept for inspection; nothing in the game reads them.
struct HeapStatistics {
  size_t usedBytes;       // user bytes in use plus the heads and tails that splits created
  size_t peakUsedBytes;
  uint32_t peakLiveHandles;
  uint32_t liveLastFit;   // blocks of kind 1 in use
  uint32_t liveSecond;    // blocks of kind 2 in use
};

class Heap {
 public:
  // The heap behind operator new; built on first use. At program exit it clears the ready flag
  // (so late deletes of its blocks are ignored) but leaves the arena alone: objects destroyed
  // after it may still point into it.
  static Heap& Instance();

  // A private heap, unconfigured; it frees its own arena when destroyed.
  Heap();
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Takes the arena from the system and lays it out. 0, 0x80000001 for a null config, a layout
  // that does not fit the arena or a heap that already holds an arena, 0x80000003 when the
  // system has no block of that size.
  Result Configure(const HeapConfig* config);

  // Gives the arena back to the system and clears the ready flag. Every block dies with it; the
  // arena bounds stay so that a late release of one of its pointers is still recognised.
  void FreeArena();
  // Clears the ready flag, after which allocations are system blocks and releases of arena
  // blocks are ignored, but leaves the arena where it is until the process ends: shared
  // libraries in the process allocate through operator new too (the GL driver's shader
  // compiler), and their exit handlers still walk what they made.
  void StopServing();

  HeapHandle* Allocate(size_t size, int32_t kind, const char* file, int line);
  void* AllocTagged(const char* file, int line, size_t size);
  void FreePointer(void* pointer);
  void FreeByHandle(HeapHandle* handle);
  void* Reallocate(void* pointer, size_t size, const char* file, int line);
  HeapHandle* FindHandle(const void* pointer) const;
  void Release(HeapHandle* handle);
  Result CheckIntegrity();

  bool IsReady() const { return ready_; }
  // Bounds inclusive, as the release path tests them.
  bool Contains(const void* pointer) const;

  // Layout, for inspection.
  uint8_t* GetArenaBlock() const { return block_; }
  size_t GetArenaSize() const { return arenaSize_; }
  uint32_t GetHandleCount() const { return handleCount_; }
  uint32_t GetLiveCount() const { return liveCount_; }
  HeapHandle* GetHandleTable() const { return handles_; }
  HeapHandle** GetFreeHandleStack() const { return freeHandles_; }
  HeapBlockHead* GetFirstHead() const { return main_.firstHead; }
  HeapBlockTail* GetEndTail() const { return main_.endTail; }
  size_t GetMainUserSize() const { return main_.userSize; }
  HeapBlockHead* GetSecondFirstHead() const { return second_.firstHead; }
  HeapBlockTail* GetSecondEndTail() const { return second_.endTail; }
  size_t GetSecondUserSize() const { return second_.userSize; }
  HeapStatistics GetStatistics() const { return stats_; }

 private:
  struct Region {
    HeapBlockHead* firstHead = nullptr;
    HeapBlockTail* endTail = nullptr;
    size_t userSize = 0;
    HeapFreeTree freeBlocks;
  };

  explicit Heap(bool servesOperatorNew);
  void LayOutRegion(Region& region, uint8_t* start, size_t userSize);
  Region& RegionOfKind(int32_t kind) { return kind == kHeapSecondRegion ? second_ : main_; }
  HeapBlockHead* FindFreeBlock(const Region& region, size_t roundedSize, int32_t kind) const;
  HeapBlockHead* SplitBlock(Region& region, HeapBlockHead* head, size_t roundedSize, int32_t kind,
                            bool* split);
  void CoalesceBlock(Region& region, HeapBlockHead* head);
  void Absorb(HeapBlockHead* lower, HeapBlockHead* upper);
  const Region* RegionHolding(const HeapBlockHead* head) const;
  bool IsHeadOf(const Region& region, const HeapBlockHead* head) const;
  bool IsTailOf(const Region& region, const HeapBlockTail* tail) const;
  bool IsBlockOf(const Region& region, const HeapBlockHead* head) const;
  bool IsFreeBlockOf(const Region& region, const HeapBlockHead* head) const;
  bool RegionIsIntact(const Region& region) const;
  bool BlocksAreLinked(const Region& region) const;
  bool FreeTreeIsIntact(const Region& region) const;
  bool FreeNodeIsIntact(const Region& region, const HeapBlockHead* head) const;

  const bool servesOperatorNew_;
  platform::CriticalSection lock_;
  uint8_t* block_ = nullptr;
  size_t arenaSize_ = 0;
  uintptr_t arenaStart_;
  uintptr_t arenaEnd_;
  bool ready_ = false;
  HeapHandle* handles_ = nullptr;
  HeapHandle** freeHandles_ = nullptr;
  Region main_;
  Region second_;
  uint32_t handleCount_ = 0;
  uint32_t liveCount_ = 0;
  bool checkIntegrity_ = false;
  HeapErrorCallback errorCallback_ = nullptr;
  HeapStatistics stats_{};
};
