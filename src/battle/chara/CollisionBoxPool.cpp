/*
 * Lays out a pool header, two pointer arrays and the boxes with their caller data inside one block
 * the caller provides, then hands boxes out and takes them back. The free stack is split at
 * usedCount_: entries below it have been handed out and those from it upward are free, so Allocate
 * pops and Free pushes at that index. Boxes in use are chained through their own links in
 * allocation order, and the matching helpers walk that chain.
 */
#include "battle/chara/CollisionBoxPool.h"

#include <cstring>
#include <new>

namespace {

size_t RoundUp16(size_t value) { return (value + 15) & ~size_t{15}; }
// Capacity rounds up to a multiple of 16: 20 gives 32, and zero or less gives 0.
int32_t Capacity(int32_t n) { return n <= 0 ? 0 : (n + 15) & ~15; }
size_t BoxStride(int32_t userBytes) {
  return RoundUp16(sizeof(CollisionBox)) + RoundUp16(static_cast<size_t>(userBytes < 0 ? 0 : userBytes));
}

}  // namespace

size_t CollisionBoxPool::BlockSize(int32_t n, int32_t userBytes) {
  const size_t capacity = static_cast<size_t>(Capacity(n));
  size_t size = RoundUp16(sizeof(CollisionBoxPool));
  size += capacity * sizeof(CollisionBox*) * 2;
  size = RoundUp16(size);
  // The layout is the header, then the items array and the free stack (capacity pointers each),
  // padding to 16, and capacity slots each holding a box plus its caller data.
  return size + capacity * BoxStride(userBytes);
}

CollisionBoxPool* CollisionBoxPool::Create(int32_t n, void* block, int32_t userBytes) {
  if (block == nullptr) return nullptr;
  // This clears BlockSize bytes, so the block must hold at least that many for the same n and
  // userBytes.
  std::memset(block, 0, BlockSize(n, userBytes));
  auto* base = static_cast<uint8_t*>(block);
  auto* pool = new (base) CollisionBoxPool();
  pool->capacity_ = Capacity(n);
  size_t at = RoundUp16(sizeof(CollisionBoxPool));
  pool->items_ = reinterpret_cast<CollisionBox**>(base + at);
  at += pool->capacity_ * sizeof(CollisionBox*);
  pool->freeStack_ = reinterpret_cast<CollisionBox**>(base + at);
  at = RoundUp16(at + pool->capacity_ * sizeof(CollisionBox*));
  const size_t stride = BoxStride(userBytes);
  for (int32_t i = 0; i < pool->capacity_; ++i) {
    uint8_t* slot = base + at + i * stride;
    CollisionBox* box = new (slot) CollisionBox();
    // Caller data sits straight after the box in its slot. With no userBytes, the pointer stays
    // null.
    if (userBytes > 0) box->userData_ = slot + RoundUp16(sizeof(CollisionBox));
    pool->items_[i] = box;
  }
  pool->Reset();
  return pool;
}

void CollisionBoxPool::Release(CollisionBoxPool* pool) {
  if (pool != nullptr) pool->~CollisionBoxPool();
}

CollisionBoxPool::~CollisionBoxPool() {
  for (int32_t i = 0; i < capacity_; ++i) items_[i]->~CollisionBox();
}

bool CollisionBoxPool::OwnerMatches(uint32_t ownerMask, uint32_t mask, int32_t mode) {
  if (mode == kMatchAnyBit) return (ownerMask & mask) != 0;
  if (mode == kMatchAllBits) return (ownerMask & mask) == mask;
  // Any other mode matches every box. With mask 0, kMatchAnyBit matches none and kMatchAllBits
  // matches all.
  return true;
}

CollisionBox* CollisionBoxPool::FirstActive() const {
  if (first_ == nullptr) return nullptr;
  // first_ is checked itself because NextActive starts after it.
  return first_->IsActive() ? first_ : first_->NextActive();
}

CollisionBox* CollisionBoxPool::LastActive() const {
  if (last_ == nullptr) return nullptr;
  return last_->IsActive() ? last_ : last_->PreviousActive();
}

int32_t CollisionBoxPool::CountActive() const {
  int32_t count = 0;
  for (CollisionBox* box = first_; box != nullptr; box = box->next_) count += box->IsActive();
  return count;
}

void CollisionBoxPool::SetActiveMatching(int32_t v, uint32_t mask, int32_t mode) {
  for (CollisionBox* box = first_; box != nullptr; box = box->next_) {
    if (OwnerMatches(box->ownerMask_, mask, mode)) box->SetActiveFlag(v);
  }
}

void CollisionBoxPool::SetSuspendedMatching(int32_t v, uint32_t mask, int32_t mode) {
  for (CollisionBox* box = first_; box != nullptr; box = box->next_) {
    if (OwnerMatches(box->ownerMask_, mask, mode)) box->SetSuspended(v);
  }
}

void CollisionBoxPool::SetActiveStateMatching(int32_t v, uint32_t mask, int32_t mode) {
  for (CollisionBox* box = first_; box != nullptr; box = box->next_) {
    // Unlike the two setters above, SetActive also sets suspension to the opposite of v.
    if (OwnerMatches(box->ownerMask_, mask, mode)) box->SetActive(v);
  }
}

CollisionBox* CollisionBoxPool::Allocate(uint32_t ownerMask, int32_t suspended, int32_t active) {
  if (usedCount_ >= capacity_) return nullptr;
  // Only the owner, flags and links are set. The corners keep whatever shape the box last had
  // until SetShape runs.
  CollisionBox* box = freeStack_[usedCount_++];
  box->ownerMask_ = ownerMask;
  box->active_ = active;
  box->suspended_ = suspended;
  box->previous_ = last_;
  box->next_ = nullptr;
  if (last_ != nullptr) last_->next_ = box;
  else first_ = box;
  last_ = box;
  return box;
}

void CollisionBoxPool::Free(CollisionBox* box) {
  if (box == nullptr) return;
  if (box->previous_ != nullptr) box->previous_->next_ = box->next_;
  else first_ = box->next_;
  if (box->next_ != nullptr) box->next_->previous_ = box->previous_;
  else last_ = box->previous_;
  box->previous_ = box->next_ = nullptr;
  // The freed box goes back on top of the stack, so the next Allocate returns it. The box passed
  // in must be one in use in this pool.
  freeStack_[--usedCount_] = box;
}

void CollisionBoxPool::FreeMatching(uint32_t mask, int32_t mode) {
  CollisionBox* box = first_;
  while (box != nullptr) {
    // The next link is read before Free, because Free clears the links.
    CollisionBox* next = box->next_;
    if (OwnerMatches(box->ownerMask_, mask, mode)) Free(box);
    box = next;
  }
}

void CollisionBoxPool::Reset() {
  for (int32_t i = 0; i < capacity_; ++i) {
    items_[i]->previous_ = items_[i]->next_ = nullptr;
    // Refills the free stack in memory order, so the first Allocate afterwards returns item 0.
    freeStack_[i] = items_[i];
  }
  first_ = last_ = nullptr;
  usedCount_ = 0;
}
