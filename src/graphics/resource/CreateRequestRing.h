#pragma once
// The ring behind the deferred-creation queues of device resources: requests wait here while a
// loader thread takes pool slots, and the main thread drains them later. It starts with room for
// 1024 requests, the read position on the slot before the next request; a push into a full ring
// doubles it (requests copied in order). The mode says whether creation happens at once (0) or
// is deferred into the ring (1).
#include <cstdint>
#include <new>

enum CreateQueueMode : uint32_t {
  kCreateAtOnce = 0,
  kCreateDeferred = 1,
};

template <typename Request>
class CreateRequestRing {
 public:
  static constexpr uint32_t kInitialCapacity = 1024;

  CreateRequestRing() = default;
  ~CreateRequestRing() { delete[] buffer_; }
  CreateRequestRing(const CreateRequestRing&) = delete;
  CreateRequestRing& operator=(const CreateRequestRing&) = delete;

  // Empty ring of the initial capacity; false when memory runs out.
  bool Init() {
    Request* buffer = new Request[kInitialCapacity];
    if (buffer == nullptr) return false;
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = kInitialCapacity;
    count_ = 0;
    read_ = capacity_ - 1;
    write_ = 0;
    powerOfTwo_ = true;
    return true;
  }

  // False when the ring is full and cannot grow.
  bool Push(const Request& request) {
    if (buffer_ == nullptr && !Init()) return false;
    if (count_ == capacity_ && !Grow()) return false;
    buffer_[write_] = request;
    write_ = Advance(write_);
    ++count_;
    return true;
  }

  // False when empty.
  bool Pop(Request* request) {
    if (count_ == 0) return false;
    read_ = Advance(read_);
    *request = buffer_[read_];
    --count_;
    return true;
  }

  // Forgets every request.
  void Clear() {
    count_ = 0;
    read_ = capacity_ > 0 ? capacity_ - 1 : 0;
    write_ = 0;
  }

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  CreateQueueMode mode = kCreateAtOnce;

 private:
  uint32_t Advance(uint32_t position) const {
    return powerOfTwo_ ? (position + 1) & (capacity_ - 1) : (position + 1) % capacity_;
  }

  bool Grow() {
    if (capacity_ > 0x40000000u) return false;
    const uint32_t capacity = capacity_ * 2;
    Request* buffer = new Request[capacity];
    if (buffer == nullptr) return false;
    uint32_t position = read_;
    for (uint32_t i = 0; i < count_; ++i) {
      position = Advance(position);
      buffer[i] = buffer_[position];
    }
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = capacity;
    powerOfTwo_ = (capacity & (capacity - 1)) == 0;
    read_ = capacity - 1;
    write_ = count_;
    return true;
  }

  Request* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  bool powerOfTwo_ = true;
};
