#pragma once
// A fixed pool of objects built once, with a ring of free indices: Take hands out the object at
// the ring's take cursor, Give puts its index back at the give cursor. Every object keeps its own
// pool index (-1 while free). Objects are never deleted one by one; Release destroys them all.
#include <cstdint>
#include <new>

template <typename T>
class ObjectPool {
 public:
  ObjectPool() = default;
  ~ObjectPool() { Release(); }
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // 2^log2 objects; false (pool left empty) when memory runs out.
  bool Create(int32_t log2) {
    Release();
    const int32_t capacity = 1 << log2;
    objects_ = new (std::nothrow) T[capacity];
    ring_ = new (std::nothrow) int32_t[capacity];
    if (objects_ == nullptr || ring_ == nullptr) {
      Release();
      return false;
    }
    for (int32_t i = 0; i < capacity; ++i) ring_[i] = i;
    capacity_ = capacity;
    log2_ = log2;
    mask_ = capacity - 1;
    inUse_ = take_ = give_ = 0;
    return true;
  }

  void Release() {
    delete[] objects_;
    delete[] ring_;
    objects_ = nullptr;
    ring_ = nullptr;
    capacity_ = log2_ = mask_ = inUse_ = take_ = give_ = 0;
  }

  // Null when every object is in use (or the pool was never created).
  T* Take() {
    if (inUse_ >= capacity_) return nullptr;
    const int32_t index = ring_[take_];
    take_ = (take_ + 1) & mask_;
    ++inUse_;
    objects_[index].poolIndex = index;
    return &objects_[index];
  }

  // Objects of another pool, and objects already free, are ignored.
  void Give(T* object) {
    if (object == nullptr || !Owns(object) || object->poolIndex < 0) return;
    ring_[give_] = object->poolIndex;
    give_ = (give_ + 1) & mask_;
    --inUse_;
    object->poolIndex = -1;
  }

  bool Owns(const T* object) const {
    return objects_ != nullptr && object >= objects_ && object < objects_ + capacity_;
  }
  int32_t Capacity() const { return capacity_; }
  int32_t InUse() const { return inUse_; }

 private:
  T* objects_ = nullptr;
  int32_t* ring_ = nullptr;
  int32_t capacity_ = 0;
  int32_t log2_ = 0;
  int32_t mask_ = 0;
  int32_t inUse_ = 0;
  int32_t take_ = 0;
  int32_t give_ = 0;
};
