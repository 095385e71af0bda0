/*
 * Holds device vertex buffers in a fixed entry array indexed through ResourceHandlePool handles.
 * Each entry keeps its source pointer, byte size and stride. Create fills an entry and builds its
 * buffer at once, or, in deferred mode, only reserves the handle and queues a request.
 * VertexBufferCreateQueue::Drain later writes the entry and creates the buffer. ReleaseAll and
 * RecreateAll reuse the recorded sources to drop and rebuild buffers around a device reset.
 */
#include "graphics/VertexBufferManager.h"

#include "graphics/DeviceBuffers.h"
#include "graphics/RenderCore.h"

VertexBufferManager& VertexBufferManager::Instance() {
  static VertexBufferManager manager;
  return manager;
}

VertexBufferManager::VertexBufferManager() {
  // When pool initialisation fails, entries_ stays null and Create, Get, ReleaseAll and
  // RecreateAll fall back to their empty results.
  if (pool_.Init(kEntries, kTag)) entries_ = new VertexBufferEntry[kEntries];
}

// The device may be gone at program exit: only the memory is freed here.
VertexBufferManager::~VertexBufferManager() { delete[] entries_; }

VertexBufferEntry* VertexBufferManager::Get(uint32_t handle) {
  if (entries_ == nullptr || !pool_.IsValid(handle)) return nullptr;
  return &entries_[ResourceHandlePool::SlotOf(handle)];
}

Result VertexBufferManager::CreateDeviceBuffer(VertexBufferEntry& entry) {
  return CreateFilledBuffer(DeviceBufferKind::kVertex, entry.source, entry.size, entry.flags,
                            &entry.buffer);
}

void VertexBufferManager::ReleaseDeviceBuffer(VertexBufferEntry& entry) {
  ReleaseDeviceObject(&entry.buffer);
}

uint32_t VertexBufferManager::Create(uint32_t vertexCount, const void* data, uint32_t stride) {
  if (entries_ == nullptr) return kInvalidResourceHandle;
  const uint32_t handle = pool_.Allocate();
  if (handle == kInvalidResourceHandle) return kInvalidResourceHandle;
  VertexBufferEntry& entry = entries_[ResourceHandlePool::SlotOf(handle)];
  // A deferred handle keeps this empty entry (no source, size 0) until Drain writes it.
  entry = VertexBufferEntry{};
  VertexBufferCreateQueue& queue = VertexBufferCreateQueue::Instance();
  if (queue.ring.mode == kCreateDeferred) {
    if (queue.ring.Push(VertexBufferRequest{data, vertexCount, stride, 0, handle})) return handle;
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  entry.source = data;
  // Bytes are vertex count x stride, e.g. 100 vertices of 32 bytes give 3200.
  entry.size = BufferBytes(vertexCount, stride);
  entry.stride = stride;
  if (CreateDeviceBuffer(entry) != kOk) {
    // ReleaseDeviceBuffer clears entry.buffer before the slot goes back to the pool.
    ReleaseDeviceBuffer(entry);
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  return handle;
}

void VertexBufferManager::Release(uint32_t handle) {
  VertexBufferEntry* entry = Get(handle);
  if (entry == nullptr) return;
  ReleaseDeviceBuffer(*entry);
  *entry = VertexBufferEntry{};
  pool_.Free(handle);
}

void VertexBufferManager::BindStream(uint32_t handle, RenderCore& core) {
  const VertexBufferEntry* entry = Get(handle);
  if (entry == nullptr) return;
  core.GetCurrentContext().Writer().SetStreamSource(0, 0, entry->stride, entry->buffer);
}

void VertexBufferManager::ReleaseAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    // Only device objects go; source, size and stride stay, so RecreateAll can rebuild the same
    // entries.
    ReleaseDeviceBuffer(entries_[slot]);
  }
}

void VertexBufferManager::RecreateAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    VertexBufferEntry& entry = entries_[slot];
    if (entry.size != 0 && entry.source != nullptr) CreateDeviceBuffer(entry);
  }
}

VertexBufferCreateQueue& VertexBufferCreateQueue::Instance() {
  static VertexBufferCreateQueue queue;
  return queue;
}

Result VertexBufferCreateQueue::Drain(VertexBufferManager& pool) {
  Result result = kOk;
  uint64_t processed = 0;
  VertexBufferRequest request;
  // With a budget of B bytes and B-1 already processed, the next request of any size still runs,
  // and only then does the loop stop.
  while (processed < kCreateDrainBudget && ring.Pop(&request)) {
    VertexBufferEntry* entry = pool.Get(request.handle);
    const uint32_t size = BufferBytes(request.vertexCount, request.stride);
    if (entry == nullptr) {
      result = kErrInvalid;  // the handle was released while its request waited
    } else {
      *entry = VertexBufferEntry{request.data, size, request.stride, request.flags, 0};
      result = pool.CreateDeviceBuffer(*entry);
      // On failure the slot is freed and the waiting handle stops validating; a later success
      // overwrites this result.
      if (result != kOk) pool.Release(request.handle);
    }
    processed += size;
  }
  return result;
}
