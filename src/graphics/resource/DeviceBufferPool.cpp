/*
 * Keeps device buffers in entries indexed by the slot of a handle from ResourceHandlePool. Create
 * builds the buffer at once; in deferred mode it only reserves the handle and pushes a request
 * onto the shared queue's ring, which Drain later turns into buffers. ReleaseAll and RecreateAll
 * walk the live slots, freeing device objects while keeping each entry's source and size so the
 * buffer can be rebuilt.
 */
#include "graphics/resource/DeviceBufferPool.h"

DeviceBufferPool::DeviceBufferPool(DeviceBufferKind kind, uint32_t entries, uint8_t tag,
                                   DeviceBufferCreateQueue& queue)
    : kind_(kind), queue_(queue) {
  // If the pool fails to initialise, entries_ stays null, and every method returns early, null or
  // kInvalidResourceHandle.
  if (pool_.Init(entries, tag)) entries_ = new DeviceBufferEntry[entries];
}

// The device may be gone at program exit: only the memory is freed here.
DeviceBufferPool::~DeviceBufferPool() { delete[] entries_; }

DeviceBufferEntry* DeviceBufferPool::Get(uint32_t handle) {
  if (entries_ == nullptr || !pool_.IsValid(handle)) return nullptr;
  return &entries_[ResourceHandlePool::SlotOf(handle)];
}

Result DeviceBufferPool::CreateDeviceBuffer(DeviceBufferEntry& entry) {
  return CreateFilledBuffer(kind_, entry.source, entry.size, entry.flags, &entry.buffer);
}

void DeviceBufferPool::ReleaseDeviceBuffer(DeviceBufferEntry& entry) {
  ReleaseDeviceObject(&entry.buffer);
}

uint32_t DeviceBufferPool::Create(uint32_t count, const void* data, uint32_t stride) {
  if (entries_ == nullptr) return kInvalidResourceHandle;
  const uint32_t handle = pool_.Allocate();
  if (handle == kInvalidResourceHandle) return kInvalidResourceHandle;
  DeviceBufferEntry& entry = entries_[ResourceHandlePool::SlotOf(handle)];
  entry = DeviceBufferEntry{};
  if (queue_.ring.mode == kCreateDeferred) {
    // In deferred mode the entry stays empty until Drain fills it; a failed push gives the handle
    // back to the pool.
    if (queue_.ring.Push(DeviceBufferRequest{data, count, stride, 0, handle})) return handle;
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  entry.source = data;
  entry.size = BufferBytes(count, stride);
  entry.stride = stride;
  if (CreateDeviceBuffer(entry) != kOk) {
    ReleaseDeviceBuffer(entry);
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  return handle;
}

void DeviceBufferPool::Release(uint32_t handle) {
  DeviceBufferEntry* entry = Get(handle);
  if (entry == nullptr) return;
  ReleaseDeviceBuffer(*entry);
  *entry = DeviceBufferEntry{};
  pool_.Free(handle);
}

void DeviceBufferPool::ReleaseAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    ReleaseDeviceBuffer(entries_[slot]);
  }
}

void DeviceBufferPool::RecreateAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    DeviceBufferEntry& entry = entries_[slot];
    // A buffer still held would be lost (and keep the device from its next reset).
    ReleaseDeviceBuffer(entry);
    if (entry.size != 0 && entry.source != nullptr) CreateDeviceBuffer(entry);
  }
}

Result DeviceBufferCreateQueue::Drain(DeviceBufferPool& pool) {
  Result result = kOk;
  uint64_t processed = 0;
  DeviceBufferRequest request;
  // The byte budget is checked before each pop, so one call can overshoot it by one request's
  // size. The result returned is that of the last request handled.
  while (processed < kCreateDrainBudget && ring.Pop(&request)) {
    DeviceBufferEntry* entry = pool.Get(request.handle);
    const uint32_t size = BufferBytes(request.count, request.stride);
    if (entry == nullptr) {
      result = kErrInvalid;  // the handle was released while its request waited
    } else {
      *entry = DeviceBufferEntry{request.data, size, request.stride, request.flags, 0};
      result = pool.CreateDeviceBuffer(*entry);
      // A failed creation frees the handle, so later Get calls on it return null.
      if (result != kOk) pool.Release(request.handle);
    }
    processed += size;
  }
  return result;
}
