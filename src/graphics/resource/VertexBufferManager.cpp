/*
 * Provides the vertex-buffer pool and its creation queue as singletons, and records a stream
 * binding by handle.
 */
#include "graphics/resource/VertexBufferManager.h"

#include "graphics/render/RenderCore.h"

VertexBufferCreateQueue& VertexBufferCreateQueue::Instance() {
  static VertexBufferCreateQueue queue;
  return queue;
}

VertexBufferManager& VertexBufferManager::Instance() {
  static VertexBufferManager manager;
  return manager;
}

// Calling the queue's Instance here means the queue exists before the pool that refers to it.
VertexBufferManager::VertexBufferManager()
    : DeviceBufferPool(DeviceBufferKind::kVertex, kEntries, kTag,
                       VertexBufferCreateQueue::Instance()) {}

void VertexBufferManager::BindStream(uint32_t handle, RenderCore& core) {
  const VertexBufferEntry* entry = Get(handle);
  if (entry == nullptr) return;
  core.GetCurrentContext().Writer().SetStreamSource(0, 0, entry->stride, entry->buffer);
}
