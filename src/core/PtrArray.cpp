/*
 * Keeps pointer storage in one raw block, reallocated and copied whenever it grows or shrinks.
 */
#include "core/PtrArray.h"

#include <cstdint>
#include <cstring>
#include <new>

PtrArray::~PtrArray() { Free(); }

bool PtrArray::Reserve(int32_t capacity) {
  if (capacity < 0) return false;
  void** storage = nullptr;
  // Capacity 0 leaves storage null, so Reserve(0) frees the block.
  if (capacity > 0) {
    // A shortage fails the growth rather than stopping the program.
    storage = static_cast<void**>(
        ::operator new(static_cast<size_t>(capacity) * sizeof(void*), std::nothrow));
    if (storage == nullptr) return false;
  }
  // Shrinking below count_ drops the trailing entries.
  const int32_t kept = count_ < capacity ? count_ : capacity;
  if (kept > 0) std::memcpy(storage, data_, static_cast<size_t>(kept) * sizeof(void*));
  ::operator delete(data_);
  data_ = storage;
  capacity_ = capacity;
  count_ = kept;
  return true;
}

bool PtrArray::Append(void* entry) {
  if (count_ == capacity_) {
    // Keeps the doubling within int32_t; capacity grows 0, 1, 2, 4.
    if (capacity_ > INT32_MAX / 2) return false;
    const int32_t grown = capacity_ > 0 ? capacity_ * 2 : 1;
    if (!Reserve(grown)) return false;
  }
  data_[count_] = entry;
  ++count_;
  return true;
}

void PtrArray::Free() {
  ::operator delete(data_);
  data_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}
