/*
 * Keeps a generation byte and an in-use byte per slot, plus a ring of free slot indices. Allocate
 * reads the ring and Free writes it, and both wrap their positions with a mask of count - 1. A
 * handle packs slot, generation and tag, and IsValid checks all three against the slot's state.
 */
#include "graphics/resource/ResourceHandlePool.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxSlots = 0x10000;

}  // namespace

ResourceHandlePool::~ResourceHandlePool() {
  delete[] generations_;
  delete[] inUse_;
  delete[] freeRing_;
}

bool ResourceHandlePool::Init(uint32_t count, uint8_t tag) {
  // The power-of-two count lets positions wrap by masking: with 64 slots, 63 + 1 becomes 64 & 63 =
  // 0.
  if (count == 0 || count > kMaxSlots || (count & (count - 1)) != 0) return false;
  uint8_t* generations = new uint8_t[count];
  uint8_t* inUse = new uint8_t[count];
  uint16_t* freeRing = new uint16_t[count];
  if (generations == nullptr || inUse == nullptr || freeRing == nullptr) {
    delete[] generations;
    delete[] inUse;
    delete[] freeRing;
    return false;
  }
  delete[] generations_;
  delete[] inUse_;
  delete[] freeRing_;
  generations_ = generations;
  inUse_ = inUse;
  freeRing_ = freeRing;
  std::memset(generations_, 0, count);
  std::memset(inUse_, 0, count);
  // The ring starts with every slot in order, so the first allocations give slots 0, 1, 2 and so
  // on.
  for (uint32_t slot = 0; slot < count; ++slot) freeRing_[slot] = static_cast<uint16_t>(slot);
  count_ = count;
  used_ = 0;
  tag_ = tag;
  cursor_ = -1;
  visited_ = 0;
  visitLimit_ = 0;
  readPosition_ = 0;
  writePosition_ = 0;
  return true;
}

uint32_t ResourceHandlePool::HandleOf(uint32_t slot) const {
  // Slot 5, generation 2 and tag 242 give 0xF2020005.
  return slot | static_cast<uint32_t>(generations_[slot]) << 16 | static_cast<uint32_t>(tag_) << 24;
}

uint32_t ResourceHandlePool::Allocate() {
  if (used_ >= count_) return kInvalidResourceHandle;
  const uint32_t slot = freeRing_[readPosition_];
  readPosition_ = (readPosition_ + 1) & (count_ - 1);
  ++used_;
  inUse_[slot] = 1;
  return HandleOf(slot);
}

bool ResourceHandlePool::IsValid(uint32_t handle) const {
  const uint32_t slot = SlotOf(handle);
  if ((handle >> 24) != tag_ || slot >= count_ || inUse_[slot] == 0) return false;
  return ((handle >> 16) & 0xFF) == generations_[slot];
}

void ResourceHandlePool::Free(uint32_t handle) {
  if (used_ == 0 || !IsValid(handle)) return;
  const uint32_t slot = SlotOf(handle);
  inUse_[slot] = 0;
  // The 8-bit generation wraps from 255 to 0.
  generations_[slot] = static_cast<uint8_t>(generations_[slot] + 1);
  freeRing_[writePosition_] = static_cast<uint16_t>(slot);
  writePosition_ = (writePosition_ + 1) & (count_ - 1);
  --used_;
}

int32_t ResourceHandlePool::First() {
  cursor_ = -1;
  visited_ = 0;
  // The walk stops after it has visited as many slots as were in use at its start.
  visitLimit_ = used_;
  return Next();
}

int32_t ResourceHandlePool::Next() {
  if (visited_ >= visitLimit_) {
    cursor_ = -1;
    return -1;
  }
  for (uint32_t slot = static_cast<uint32_t>(cursor_ + 1); slot < count_; ++slot) {
    if (inUse_[slot] != 0) {
      cursor_ = static_cast<int32_t>(slot);
      ++visited_;
      return cursor_;
    }
  }
  cursor_ = -1;
  return -1;
}
