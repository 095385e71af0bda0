#pragma once
// Index buffers of 16-bit indices in a fixed pool of 4096 entries (tag 244), kept with their
// source memory for re-creation after a device reset and creatable deferred, as the vertex
// buffers (VertexBufferManager.h). Handle 0 stands for "no index buffer".
#include <cstdint>

#include "graphics/resource/DeviceBufferPool.h"

class RenderCore;

using IndexBufferEntry = DeviceBufferEntry;
using IndexBufferRequest = DeviceBufferRequest;

class IndexBufferCreateQueue : public DeviceBufferCreateQueue {
 public:
  static IndexBufferCreateQueue& Instance();
};

class IndexBufferManager : public DeviceBufferPool {
 public:
  static constexpr uint32_t kEntries = 4096;
  static constexpr uint8_t kTag = 244;

  static IndexBufferManager& Instance();

  IndexBufferManager();

  uint32_t Create(uint32_t indexCount, const void* data) {
    return DeviceBufferPool::Create(indexCount, data, sizeof(uint16_t));
  }
  // Records set-indices with the entry's buffer; handle 0 records set-indices with none; an
  // invalid handle records nothing.
  void BindIndices(RenderCore& core, uint32_t handle);
};
