#include "core/Heap.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/GlobalNew.h"

namespace {

constexpr size_t kHeadTailBytes = sizeof(HeapBlockHead) + sizeof(HeapBlockTail);
constexpr uintptr_t kNoArena = 0xFEFEFEFE;

uint64_t RoundUp64(uint64_t value) { return (value + 63) & ~uint64_t{63}; }
size_t RoundDown64(size_t value) { return value & ~size_t{63}; }
size_t RoundUp16(size_t value) { return (value + 15) & ~size_t{15}; }

uint8_t* Bytes(void* pointer) { return static_cast<uint8_t*>(pointer); }
const uint8_t* Bytes(const void* pointer) { return static_cast<const uint8_t*>(pointer); }

void* UserData(HeapBlockHead* head) { return head + 1; }

// In sanitizer builds the user bytes of free blocks are poisoned, so a use after release is
// reported at once; heads and tails stay readable for the heap itself. Without the sanitizer
// these do nothing.
void Poison(void* start, size_t bytes) { ASAN_POISON_MEMORY_REGION(start, bytes); }
void Unpoison(void* start, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(start, bytes); }

void WriteHead(HeapBlockHead* head, HeapBlockTail* previousTail, HeapBlockTail* ownTail,
               int64_t size) {
  std::memset(head, 0, sizeof(*head));
  head->previousTail = previousTail;
  head->ownTail = ownTail;
  head->size = size;
  head->kind = kHeapNeverUsed;
  head->handleIndex = -1;
  head->guard = kHeapGuard;
}

void WriteTail(HeapBlockTail* tail, HeapBlockHead* ownHead, HeapBlockHead* nextHead) {
  std::memset(tail, 0, sizeof(*tail));
  tail->guard = kHeapGuard;
  tail->ownHead = ownHead;
  tail->nextHead = nextHead;
}

}  // namespace

Heap& Heap::Instance() {
  static Heap heap(true);
  return heap;
}

Heap::Heap() : Heap(false) {}

Heap::Heap(bool servesOperatorNew)
    : servesOperatorNew_(servesOperatorNew), arenaStart_(kNoArena), arenaEnd_(kNoArena) {}

Heap::~Heap() {
  if (servesOperatorNew_) {
    // Objects destroyed after this one may still hold blocks of the arena: their releases are
    // ignored from now on, and the memory stays where it is.
    g_heapReady = 0;
    return;
  }
  FreeArena();
}

Result Heap::Configure(const HeapConfig* config) {
  if (config == nullptr) return kErrInvalid;
  platform::ScopedLock hold(lock_);
  if (block_ != nullptr) return kErrInvalid;  // a second arena would orphan every live block
  checkIntegrity_ = config->checkIntegrity != 0;
  errorCallback_ = config->errorCallback;

  const size_t arenaSize = RoundUp64(config->arenaSize);
  const uint32_t handleCount = std::max(config->handleCount, kHeapMinHandles);
  size_t secondSize = RoundUp64(config->secondSize);
  if (secondSize <= kHeadTailBytes) secondSize = 0;
  const size_t handleArea = size_t{handleCount} * (sizeof(HeapHandle) + sizeof(HeapHandle*));
  // The first head may start up to 64 bytes in; a layout that cannot fit would write past the
  // block.
  if (arenaSize < kHeapGranule + kHeadTailBytes + secondSize + handleArea) return kErrInvalid;

  auto* block = static_cast<uint8_t*>(std::calloc(arenaSize, 1));
  if (block == nullptr) return kErrOutOfMemory;
  block_ = block;
  arenaSize_ = arenaSize;
  arenaStart_ = reinterpret_cast<uintptr_t>(block);
  arenaEnd_ = arenaStart_ + arenaSize;

  const size_t offset = kHeapGranule - arenaStart_ % kHeapGranule;
  // Rounded down so that every head and tail of the region stays on a 64-byte boundary even
  // when the handle area is not a whole number of granules.
  const size_t mainUser = RoundDown64(arenaSize - offset - handleArea - secondSize - kHeadTailBytes);
  LayOutRegion(main_, block + offset, mainUser);
  if (secondSize != 0) {
    LayOutRegion(second_, Bytes(main_.endTail) + sizeof(HeapBlockTail), secondSize - kHeadTailBytes);
  }

  handleCount_ = handleCount;
  handles_ = reinterpret_cast<HeapHandle*>(block + arenaSize - handleArea);
  freeHandles_ = reinterpret_cast<HeapHandle**>(handles_ + handleCount);
  for (uint32_t i = 0; i < handleCount; ++i) freeHandles_[i] = &handles_[i];
  liveCount_ = 0;
  stats_ = HeapStatistics{};

  ready_ = true;
  if (servesOperatorNew_) {
    g_heapArenaStart = arenaStart_;
    g_heapArenaEnd = arenaEnd_;
    g_heapReady = 1;
  }
  return kOk;
}

void Heap::LayOutRegion(Region& region, uint8_t* start, size_t userSize) {
  auto* head = reinterpret_cast<HeapBlockHead*>(start);
  auto* tail = reinterpret_cast<HeapBlockTail*>(start + sizeof(HeapBlockHead) + userSize);
  WriteHead(head, nullptr, tail, static_cast<int64_t>(userSize));
  WriteTail(tail, head, nullptr);
  region.firstHead = head;
  region.endTail = tail;
  region.userSize = userSize;
  region.freeBlocks = HeapFreeTree{};
  region.freeBlocks.Insert(head);
  Poison(UserData(head), userSize);
}

void Heap::FreeArena() {
  platform::ScopedLock hold(lock_);
  ready_ = false;
  if (servesOperatorNew_) g_heapReady = 0;
  std::free(block_);
  block_ = nullptr;
  arenaSize_ = 0;
  handles_ = nullptr;
  freeHandles_ = nullptr;
  main_ = Region{};
  second_ = Region{};
  handleCount_ = 0;
  liveCount_ = 0;
}

void Heap::StopServing() {
  platform::ScopedLock hold(lock_);
  ready_ = false;
  if (servesOperatorNew_) g_heapReady = 0;
}

bool Heap::Contains(const void* pointer) const {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  return address >= arenaStart_ && address <= arenaEnd_;
}

HeapHandle* Heap::Allocate(size_t size, int32_t kind, const char* file, int line) {
  if (size == 0) return nullptr;
  HeapHandle* handle = nullptr;
  bool noBlock = false;
  lock_.Enter();
  // With every handle live the request fails quietly: it is not a shortage of memory.
  if (ready_ && liveCount_ < handleCount_) {
    Region& region = RegionOfKind(kind);
    HeapBlockHead* head = nullptr;
    size_t rounded = 0;
    if (size <= region.userSize) {
      rounded = RoundUp64(size);
      head = FindFreeBlock(region, rounded, kind);
    }
    if (head == nullptr) {
      noBlock = true;
    } else {
      bool split = false;
      head = SplitBlock(region, head, rounded, kind, &split);
      const size_t blockSize = static_cast<size_t>(head->size);
      head->kind = kind;
      head->size = -head->size;

      handle = freeHandles_[liveCount_++];
      if (kind == kHeapLastFit) ++stats_.liveLastFit;
      if (kind == kHeapSecondRegion) ++stats_.liveSecond;
      head->handleIndex = static_cast<int32_t>(handle - handles_);
      handle->pointer = UserData(head);
      handle->size = blockSize;
      Unpoison(handle->pointer, blockSize);

      if (kind != kHeapSecondRegion) stats_.usedBytes += blockSize + (split ? kHeadTailBytes : 0);
      stats_.peakUsedBytes = std::max(stats_.peakUsedBytes, stats_.usedBytes);
      stats_.peakLiveHandles = std::max(stats_.peakLiveHandles, liveCount_);
    }
  }
  lock_.Leave();
  if (noBlock && errorCallback_ != nullptr) errorCallback_(kErrOutOfMemory, file, line);
  return handle;
}

// The first free block of the size upwards from the bottom of the region, or for last fit
// downwards from its top, as a walk over all blocks would find it; the free tree finds it without
// passing the blocks in use.
HeapBlockHead* Heap::FindFreeBlock(const Region& region, size_t roundedSize, int32_t kind) const {
  const auto wanted = static_cast<int64_t>(roundedSize);
  // Last fit searches from the top, so long-lived transfer buffers gather away from the objects.
  if (kind == kHeapLastFit) return region.freeBlocks.FindHighest(wanted);
  return region.freeBlocks.FindLowest(wanted);
}

HeapBlockHead* Heap::SplitBlock(Region& region, HeapBlockHead* head, size_t roundedSize,
                                int32_t kind, bool* split) {
  const auto rounded = static_cast<int64_t>(roundedSize);
  const int64_t size = head->size;
  // A split needs room for one more head and tail besides the request.
  if (size <= rounded + static_cast<int64_t>(kHeadTailBytes)) {
    region.freeBlocks.Remove(head);
    return head;
  }
  *split = true;
  const int64_t rest = size - rounded - static_cast<int64_t>(kHeadTailBytes);
  HeapBlockTail* oldTail = head->ownTail;

  if (kind == kHeapLastFit) {
    // The lower part stays free; the upper part of the rounded size is taken.
    auto* lowerTail = reinterpret_cast<HeapBlockTail*>(Bytes(UserData(head)) + rest);
    auto* upper = reinterpret_cast<HeapBlockHead*>(lowerTail + 1);
    Unpoison(lowerTail, kHeadTailBytes);
    WriteTail(lowerTail, head, upper);
    WriteHead(upper, lowerTail, oldTail, rounded);
    oldTail->ownHead = upper;
    head->ownTail = lowerTail;
    head->size = rest;
    region.freeBlocks.Resize(head);
    return upper;
  }

  // The block keeps the rounded size; the rest above it becomes a new free block.
  auto* newTail = reinterpret_cast<HeapBlockTail*>(Bytes(UserData(head)) + rounded);
  auto* upper = reinterpret_cast<HeapBlockHead*>(newTail + 1);
  Unpoison(newTail, kHeadTailBytes);
  WriteTail(newTail, head, upper);
  WriteHead(upper, newTail, oldTail, rest);
  oldTail->ownHead = upper;
  head->ownTail = newTail;
  head->size = rounded;
  // Nothing free lies between the two, so the rest simply takes the block's place in the tree.
  region.freeBlocks.Replace(head, upper);
  return head;
}

void* Heap::AllocTagged(const char* file, int line, size_t size) {
  if (!ready_) return nullptr;
  HeapHandle* handle = Allocate(size, kHeapFirstFit, file, line);
  return handle != nullptr ? handle->pointer : nullptr;
}

void Heap::Release(HeapHandle* handle) {
  if (handle == nullptr) return;
  platform::ScopedLock hold(lock_);
  if (!ready_) return;
  if (liveCount_ == 0) {
    // More releases than allocations: the books are reset and nothing is touched.
    stats_.liveLastFit = 0;
    stats_.liveSecond = 0;
    return;
  }
  // A handle already given back, or a block already free, is left alone.
  if (handle->pointer == nullptr) return;
  HeapBlockHead* head = static_cast<HeapBlockHead*>(handle->pointer) - 1;
  if (head->size >= 0) return;

  --liveCount_;
  if (head->kind == kHeapLastFit && stats_.liveLastFit > 0) --stats_.liveLastFit;
  if (head->kind == kHeapSecondRegion && stats_.liveSecond > 0) --stats_.liveSecond;
  handle->pointer = nullptr;
  handle->size = 0;
  freeHandles_[liveCount_] = handle;

  head->handleIndex = -1;
  head->size = -head->size;
  const bool counted = head->kind != kHeapSecondRegion;
  if (counted) stats_.usedBytes -= static_cast<size_t>(head->size);
  Poison(UserData(head), static_cast<size_t>(head->size));
  CoalesceBlock(RegionOfKind(head->kind), head);
}

// The free block below absorbs the released one, then the free block above is absorbed too. The
// neighbours also tell the released block's place in the free tree: it joins the block below,
// takes the place of the block above, or, with neither free, is inserted by its address.
void Heap::CoalesceBlock(Region& region, HeapBlockHead* head) {
  const bool counted = head->kind != kHeapSecondRegion;
  HeapBlockTail* below = head->previousTail;
  HeapBlockHead* lower = below != nullptr && below->ownHead->size > 0 ? below->ownHead : nullptr;
  HeapBlockHead* upper = head->ownTail->nextHead;
  if (upper != nullptr && upper->size <= 0) upper = nullptr;
  HeapFreeTree& tree = region.freeBlocks;

  if (lower == nullptr && upper == nullptr) {
    tree.Insert(head);
    return;
  }
  if (lower != nullptr) {
    Absorb(lower, head);
    if (counted) stats_.usedBytes -= kHeadTailBytes;
    head = lower;
    if (upper != nullptr) tree.Remove(upper);
  } else {
    tree.Replace(upper, head);
  }
  if (upper != nullptr) {
    Absorb(head, upper);
    if (counted) stats_.usedBytes -= kHeadTailBytes;
  }
  tree.Resize(head);
}

// The free block `lower` takes in the free block right above it, together with the tail and head
// that stood between them.
void Heap::Absorb(HeapBlockHead* lower, HeapBlockHead* upper) {
  HeapBlockTail* between = lower->ownTail;
  lower->size += upper->size + static_cast<int64_t>(kHeadTailBytes);
  lower->ownTail = upper->ownTail;
  lower->ownTail->ownHead = lower;
  // Cleared, so that a stale pointer into the merged block no longer passes as a block.
  std::memset(between, 0, kHeadTailBytes);
  Poison(between, kHeadTailBytes);
}

HeapHandle* Heap::FindHandle(const void* pointer) const {
  if (!ready_ || pointer == nullptr || !Contains(pointer)) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  if (address < arenaStart_ + sizeof(HeapBlockHead)) return nullptr;
  const auto* head = reinterpret_cast<const HeapBlockHead*>(address - sizeof(HeapBlockHead));
  const Region* region = RegionHolding(head);
  if (region == nullptr) return nullptr;
  if ((head->kind == kHeapSecondRegion) != (region == &second_)) return nullptr;
  if (!IsBlockOf(*region, head)) return nullptr;
  if (head->size >= 0) return nullptr;  // free: released already
  if (head->handleIndex < 0 || static_cast<uint32_t>(head->handleIndex) >= handleCount_) return nullptr;
  HeapHandle* handle = &handles_[head->handleIndex];
  return handle->pointer == pointer ? handle : nullptr;
}

void Heap::FreePointer(void* pointer) {
  if (!ready_ || !Contains(pointer)) return;
  Release(FindHandle(pointer));
}

void Heap::FreeByHandle(HeapHandle* handle) {
  if (handle == nullptr) return;
  if (FindHandle(handle->pointer) != handle) return;
  Release(handle);
}

void* Heap::Reallocate(void* pointer, size_t size, const char* file, int line) {
  if (!ready_) return nullptr;
  if (pointer == nullptr) return AllocTagged(file, line, size);
  if (size == 0) {
    FreePointer(pointer);
    return nullptr;
  }
  HeapHandle* fresh = Allocate(size, kHeapFirstFit, file, line);
  if (fresh == nullptr) return nullptr;  // the old block stays as it was
  HeapHandle* old = FindHandle(pointer);
  if (old == nullptr) {
    Release(fresh);
    return nullptr;
  }
  std::memcpy(fresh->pointer, pointer, std::min(old->size, RoundUp16(size)));
  Release(old);
  return fresh->pointer;
}

Result Heap::CheckIntegrity() {
  if (!ready_ || !checkIntegrity_) return kOk;
  lock_.Enter();
  const bool intact =
      RegionIsIntact(main_) && (second_.firstHead == nullptr || RegionIsIntact(second_));
  lock_.Leave();
  if (intact) return kOk;
  if (errorCallback_ != nullptr) errorCallback_(kErrCorruptHeap, nullptr, -1);
  return kErrFailure;
}

bool Heap::RegionIsIntact(const Region& region) const {
  return BlocksAreLinked(region) && FreeTreeIsIntact(region);
}

// Walks the region block by block. Every link is checked before it is followed, so a damaged
// heap is reported instead of sending the walk astray.
bool Heap::BlocksAreLinked(const Region& region) const {
  const HeapBlockHead* head = region.firstHead;
  for (;;) {
    if (!IsBlockOf(region, head)) return false;
    const HeapBlockTail* tail = head->ownTail;
    const HeapBlockHead* next = tail->nextHead;
    if (next == nullptr) return tail == region.endTail;
    if (Bytes(next) != Bytes(tail) + sizeof(HeapBlockTail)) return false;
    head = next;
  }
}

// The free tree steers every allocation, so it is held to the same standard as the block links
// (which are intact when this runs). Blocks in use keep the tree words zero. Each free block's
// children are free blocks of the region on the proper side of it, and its largest size agrees
// with them. The free blocks number one more than the child links and each is reached from the
// root by a search for its address: so the tree holds every free block exactly once, in address
// order, and a search never loops.
bool Heap::FreeTreeIsIntact(const Region& region) const {
  const HeapBlockHead* root = region.freeBlocks.Root();
  if (root != nullptr && !IsFreeBlockOf(region, root)) return false;
  size_t freeBlocks = 0;
  size_t links = 0;
  for (const HeapBlockHead* head = region.firstHead; head != nullptr; head = head->ownTail->nextHead) {
    if (head->size < 0) {
      if (head->freeLower != nullptr || head->freeUpper != nullptr || head->freeLowerLargest != 0 ||
          head->freeUpperLargest != 0 || head->freePriority != 0) {
        return false;
      }
      continue;
    }
    if (!FreeNodeIsIntact(region, head)) return false;
    ++freeBlocks;
    links += (head->freeLower != nullptr ? 1 : 0) + (head->freeUpper != nullptr ? 1 : 0);
  }
  if (freeBlocks == 0) return root == nullptr;
  if (root == nullptr || links != freeBlocks - 1) return false;
  for (const HeapBlockHead* head = region.firstHead; head != nullptr; head = head->ownTail->nextHead) {
    if (head->size >= 0 && !region.freeBlocks.Reaches(head, freeBlocks)) return false;
  }
  return true;
}

bool Heap::FreeNodeIsIntact(const Region& region, const HeapBlockHead* head) const {
  const HeapBlockHead* lower = head->freeLower;
  const HeapBlockHead* upper = head->freeUpper;
  if (lower != nullptr && (Bytes(lower) >= Bytes(head) || !IsFreeBlockOf(region, lower))) return false;
  if (upper != nullptr && (Bytes(upper) <= Bytes(head) || !IsFreeBlockOf(region, upper))) return false;
  return head->freeLowerLargest == HeapFreeTree::SubtreeLargest(lower) &&
         head->freeUpperLargest == HeapFreeTree::SubtreeLargest(upper);
}

const Heap::Region* Heap::RegionHolding(const HeapBlockHead* head) const {
  if (IsHeadOf(main_, head)) return &main_;
  if (second_.firstHead != nullptr && IsHeadOf(second_, head)) return &second_;
  return nullptr;
}

// Heads and tails of a region all lie on whole granules from its first head.
bool Heap::IsHeadOf(const Region& region, const HeapBlockHead* head) const {
  const uint8_t* first = Bytes(region.firstHead);
  const uint8_t* at = Bytes(head);
  return at >= first && at + kHeadTailBytes <= Bytes(region.endTail) + sizeof(HeapBlockTail) &&
         (at - first) % kHeapGranule == 0;
}

bool Heap::IsTailOf(const Region& region, const HeapBlockTail* tail) const {
  const uint8_t* first = Bytes(region.firstHead);
  const uint8_t* at = Bytes(tail);
  return at > first && at <= Bytes(region.endTail) && (at - first) % kHeapGranule == 0;
}

// A head of the region with both guards whole and a tail that points back to it.
bool Heap::IsBlockOf(const Region& region, const HeapBlockHead* head) const {
  if (!IsHeadOf(region, head) || head->guard != kHeapGuard) return false;
  const HeapBlockTail* tail = head->ownTail;
  if (!IsTailOf(region, tail) || Bytes(tail) <= Bytes(head)) return false;
  return tail->guard == kHeapGuard && tail->ownHead == head;
}

bool Heap::IsFreeBlockOf(const Region& region, const HeapBlockHead* head) const {
  return IsBlockOf(region, head) && head->size >= 0;
}
