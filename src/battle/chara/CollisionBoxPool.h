#pragma once
// A fixed-capacity pool of CollisionBoxes built inside one block that its caller owns: a free
// stack of boxes and an intrusive list of the boxes in use, each box followed by its caller data.
// The pool never allocates.
#include <cstddef>
#include <cstdint>

#include "battle/chara/CollisionBox.h"

// Owner-mask matching modes.
constexpr int32_t kMatchAnyBit = 0;
constexpr int32_t kMatchAllBits = 1;

class CollisionBoxPool {
 public:
  // Bytes of the block a pool of n boxes with userBytes of caller data each needs.
  static size_t BlockSize(int32_t n, int32_t userBytes);
  // Builds the pool at the start of the block (cleared first); capacity n rounded up to 16.
  static CollisionBoxPool* Create(int32_t n, void* block, int32_t userBytes);
  // Destroys the pool in place; the block stays the caller's.
  static void Release(CollisionBoxPool* pool);

  CollisionBox* GetFirst() const { return first_; }
  CollisionBox* GetLast() const { return last_; }
  CollisionBox* FirstActive() const;
  CollisionBox* LastActive() const;
  int32_t GetUsedCount() const { return usedCount_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t CountActive() const;
  void SetActiveMatching(int32_t v, uint32_t mask, int32_t mode);
  void SetSuspendedMatching(int32_t v, uint32_t mask, int32_t mode);
  void SetActiveStateMatching(int32_t v, uint32_t mask, int32_t mode);
  // The top of the free stack appended to the list; null when the pool is full.
  CollisionBox* Allocate(uint32_t ownerMask, int32_t suspended, int32_t active);
  void Free(CollisionBox* box);
  void FreeMatching(uint32_t mask, int32_t mode);
  void Reset();
  // Box i in memory order.
  CollisionBox* GetItem(int32_t i) const { return items_[i]; }

  static bool OwnerMatches(uint32_t ownerMask, uint32_t mask, int32_t mode);

 private:
  CollisionBoxPool() = default;
  ~CollisionBoxPool();

  CollisionBox** items_ = nullptr;
  CollisionBox** freeStack_ = nullptr;
  CollisionBox* first_ = nullptr;
  CollisionBox* last_ = nullptr;
  int32_t usedCount_ = 0;
  int32_t capacity_ = 0;
};
