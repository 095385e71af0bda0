#pragma once
// A fixed pool of N slots (N a power of two) handing out generation-checked 32-bit handles:
// slot | generation << 16 | tag << 24. A handle is valid while its slot is in use, its tag is the
// pool's and its generation is the slot's current one; freeing a slot advances the generation, so
// every handle to the old occupant stops validating. Free slots wait in a ring, so a freed slot
// is reused last. The pool holds only the bookkeeping; its owner keeps the entries by slot.
#include <cstdint>

constexpr uint32_t kInvalidResourceHandle = 0xFFFFFFFFu;

class ResourceHandlePool {
 public:
  ResourceHandlePool() = default;
  ~ResourceHandlePool();
  ResourceHandlePool(const ResourceHandlePool&) = delete;
  ResourceHandlePool& operator=(const ResourceHandlePool&) = delete;

  // Sets up count slots (a power of two, at most 65536) for tag; false when count is not one or
  // memory runs out.
  bool Init(uint32_t count, uint8_t tag);

  // kInvalidResourceHandle when every slot is in use.
  uint32_t Allocate();
  // Ignores a handle of another pool, a stale generation and a pool with no slot in use.
  void Free(uint32_t handle);
  bool IsValid(uint32_t handle) const;

  static uint32_t SlotOf(uint32_t handle) { return handle & 0xFFFF; }
  uint32_t HandleOf(uint32_t slot) const;
  bool InUse(uint32_t slot) const { return slot < count_ && inUse_[slot] != 0; }

  // Visits the slots in use in index order: First, then Next until -1. Freeing the visited slot
  // during a walk is allowed.
  int32_t First();
  int32_t Next();

  uint32_t Capacity() const { return count_; }
  uint32_t Used() const { return used_; }
  uint8_t Tag() const { return tag_; }

 private:
  uint8_t* generations_ = nullptr;
  uint8_t* inUse_ = nullptr;
  uint16_t* freeRing_ = nullptr;
  uint32_t count_ = 0;
  uint32_t used_ = 0;
  uint8_t tag_ = 0;
  int32_t cursor_ = -1;     // slot of the walk, -1 when idle
  uint32_t visited_ = 0;    // slots visited by the walk
  uint32_t visitLimit_ = 0; // slots in use when the walk began
  uint32_t readPosition_ = 0;
  uint32_t writePosition_ = 0;
};
