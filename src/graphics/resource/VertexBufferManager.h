#pragma once
// Model geometry lives in device vertex buffers held in a fixed pool of 1024 entries (tag 243).
// Callers keep 32-bit handles and bind by handle. Every entry remembers the memory its contents
// came from, so the pool can release all buffers before a device reset and rebuild and refill
// them afterwards. While a battle loads on the loader thread, creation is deferred into the
// VertexBufferCreateQueue, which the main thread drains once the loader has finished.
#include <cstdint>

#include "graphics/resource/DeviceBufferPool.h"

class RenderCore;

using VertexBufferEntry = DeviceBufferEntry;
using VertexBufferRequest = DeviceBufferRequest;

class VertexBufferCreateQueue : public DeviceBufferCreateQueue {
 public:
  // Built on first use in create-at-once mode.
  static VertexBufferCreateQueue& Instance();
};

class VertexBufferManager : public DeviceBufferPool {
 public:
  static constexpr uint32_t kEntries = 1024;
  static constexpr uint8_t kTag = 243;

  // The pool, built on first use.
  static VertexBufferManager& Instance();

  VertexBufferManager();

  // Records set-stream-source for stream 0 (offset 0, the entry's stride and buffer) into the
  // current context; an invalid handle records nothing.
  void BindStream(uint32_t handle, RenderCore& core);
};
