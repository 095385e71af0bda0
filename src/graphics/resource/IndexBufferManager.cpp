/*
 * Singletons for the index buffer pool and its creation queue, and the recording of set-indices
 * for a handle.
 */
#include "graphics/resource/IndexBufferManager.h"

#include "graphics/render/RenderCore.h"

IndexBufferCreateQueue& IndexBufferCreateQueue::Instance() {
  static IndexBufferCreateQueue queue;
  return queue;
}

IndexBufferManager& IndexBufferManager::Instance() {
  static IndexBufferManager manager;
  return manager;
}

// Calling the queue's Instance here constructs the queue before the pool keeps a reference to it.
IndexBufferManager::IndexBufferManager()
    : DeviceBufferPool(DeviceBufferKind::kIndex, kEntries, kTag,
                       IndexBufferCreateQueue::Instance()) {}

void IndexBufferManager::BindIndices(RenderCore& core, uint32_t handle) {
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  if (handle == 0) {
    writer.SetIndices(0);
    return;
  }
  const IndexBufferEntry* entry = Get(handle);
  if (entry != nullptr) writer.SetIndices(entry->buffer);
}
