/*
 * Keeps 16-bit index buffers in a fixed array of entries, reached through handles from a
 * ResourceHandlePool. Each entry records its source memory and byte size, so ReleaseAll and
 * RecreateAll can drop and rebuild the buffers around a device reset. Create either builds the
 * device buffer at once or, when the shared IndexBufferCreateQueue is in deferred mode, pushes a
 * request that Drain later turns into a filled entry. BindIndices records an entry's buffer into
 * the current render context.
 */
#include "graphics/IndexBufferManager.h"

#include "graphics/DeviceBuffers.h"
#include "graphics/RenderCore.h"

IndexBufferManager& IndexBufferManager::Instance() {
  static IndexBufferManager manager;
  return manager;
}

IndexBufferManager::IndexBufferManager() {
  // entries_ stays null when the pool cannot be initialised; every other method checks for that
  // and then does nothing or returns kInvalidResourceHandle.
  if (pool_.Init(kEntries, kTag)) entries_ = new IndexBufferEntry[kEntries];
}

// The device may be gone at program exit: only the memory is freed here.
IndexBufferManager::~IndexBufferManager() { delete[] entries_; }

IndexBufferEntry* IndexBufferManager::Get(uint32_t handle) {
  if (entries_ == nullptr || !pool_.IsValid(handle)) return nullptr;
  return &entries_[ResourceHandlePool::SlotOf(handle)];
}

Result IndexBufferManager::CreateDeviceBuffer(IndexBufferEntry& entry) {
  return CreateFilledBuffer(DeviceBufferKind::kIndex, entry.source, entry.size, entry.flags,
                            &entry.buffer);
}

void IndexBufferManager::ReleaseDeviceBuffer(IndexBufferEntry& entry) {
  ReleaseDeviceObject(&entry.buffer);
}

uint32_t IndexBufferManager::Create(uint32_t indexCount, const void* data) {
  if (entries_ == nullptr) return kInvalidResourceHandle;
  const uint32_t handle = pool_.Allocate();
  if (handle == kInvalidResourceHandle) return kInvalidResourceHandle;
  IndexBufferEntry& entry = entries_[ResourceHandlePool::SlotOf(handle)];
  // The entry is cleared before the mode check. A deferred handle therefore has no source and size
  // 0 until Drain fills it, and RecreateAll skips it meanwhile.
  entry = IndexBufferEntry{};
  IndexBufferCreateQueue& queue = IndexBufferCreateQueue::Instance();
  if (queue.ring.mode == kCreateDeferred) {
    // Flags are 0 in this request; when the ring refuses it, the slot is handed back to the pool.
    if (queue.ring.Push(IndexBufferRequest{data, indexCount, 0, handle})) return handle;
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  entry.source = data;
  // Bytes are index count x 2, e.g. 300 indices give 600.
  entry.size = BufferBytes(indexCount, sizeof(uint16_t));
  if (CreateDeviceBuffer(entry) != kOk) {
    ReleaseDeviceBuffer(entry);
    pool_.Free(handle);
    return kInvalidResourceHandle;
  }
  return handle;
}

void IndexBufferManager::Release(uint32_t handle) {
  IndexBufferEntry* entry = Get(handle);
  if (entry == nullptr) return;
  ReleaseDeviceBuffer(*entry);
  *entry = IndexBufferEntry{};
  pool_.Free(handle);
}

void IndexBufferManager::BindIndices(RenderCore& core, uint32_t handle) {
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  // Handle 0 is checked before Get, so it records set-indices with no buffer rather than recording
  // nothing.
  if (handle == 0) {
    writer.SetIndices(0);
    return;
  }
  const IndexBufferEntry* entry = Get(handle);
  if (entry != nullptr) writer.SetIndices(entry->buffer);
}

void IndexBufferManager::ReleaseAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    ReleaseDeviceBuffer(entries_[slot]);
  }
}

void IndexBufferManager::RecreateAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = pool_.First(); slot >= 0; slot = pool_.Next()) {
    IndexBufferEntry& entry = entries_[slot];
    // Entries without a source or size, such as deferred ones not yet drained, stay without a
    // buffer; a failed re-creation is not reported.
    if (entry.size != 0 && entry.source != nullptr) CreateDeviceBuffer(entry);
  }
}

IndexBufferCreateQueue& IndexBufferCreateQueue::Instance() {
  static IndexBufferCreateQueue queue;
  return queue;
}

Result IndexBufferCreateQueue::Drain(IndexBufferManager& pool) {
  Result result = kOk;
  uint64_t processed = 0;
  IndexBufferRequest request;
  // The budget is checked before each pop, so the request that crosses it still runs in full. Its
  // byte size counts even when its handle is gone or creation fails.
  while (processed < kCreateDrainBudget && ring.Pop(&request)) {
    IndexBufferEntry* entry = pool.Get(request.handle);
    const uint32_t size = BufferBytes(request.indexCount, sizeof(uint16_t));
    if (entry == nullptr) {
      result = kErrInvalid;  // the handle was released while its request waited
    } else {
      *entry = IndexBufferEntry{request.data, size, request.flags, 0};
      result = pool.CreateDeviceBuffer(*entry);
      // A failed creation releases the handle as well, so the caller's handle stops validating;
      // result keeps only the outcome of the last request.
      if (result != kOk) pool.Release(request.handle);
    }
    processed += size;
  }
  return result;
}
