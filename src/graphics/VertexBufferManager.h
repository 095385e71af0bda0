#pragma once
// Model geometry lives in device vertex buffers held in a fixed pool of 1024 entries (tag 243).
// Callers keep 32-bit handles and bind by handle. Every entry remembers the memory its contents
// came from, so the pool can release all buffers before a device reset and rebuild and refill
// them afterwards. While a battle loads on the loader thread, creation is deferred into the
// VertexBufferCreateQueue, which the main thread drains once the loader has finished.
#include <cstdint>

#include "core/Result.h"
#include "graphics/CreateRequestRing.h"
#include "graphics/ResourceHandlePool.h"
#include "platform/Device.h"

class RenderCore;

// Bit 0: dynamic usage (never requested: creation always passes 0).
constexpr uint32_t kBufferFlagDynamic = 1;

struct VertexBufferEntry {
  const void* source = nullptr;  // kept for refilling; must outlive the handle
  uint32_t size = 0;             // vertex count x stride
  uint32_t stride = 0;
  uint32_t flags = 0;
  platform::ObjectId buffer = 0;
};

class VertexBufferManager {
 public:
  static constexpr uint32_t kEntries = 1024;
  static constexpr uint8_t kTag = 243;

  // The pool, built on first use.
  static VertexBufferManager& Instance();

  VertexBufferManager();
  ~VertexBufferManager();
  VertexBufferManager(const VertexBufferManager&) = delete;
  VertexBufferManager& operator=(const VertexBufferManager&) = delete;

  // A handle, or 0xFFFFFFFF when no slot is free or creation at once fails. In defer mode the
  // handle has no buffer until the queue is drained.
  uint32_t Create(uint32_t vertexCount, const void* data, uint32_t stride);
  // Releases the entry's buffer and frees the slot; the handle then stops validating.
  void Release(uint32_t handle);
  // Records set-stream-source for stream 0 (offset 0, the entry's stride and buffer) into the
  // current context; an invalid handle records nothing.
  void BindStream(uint32_t handle, RenderCore& core);
  // Device reset: release every buffer / create and refill every entry that has a source.
  void ReleaseAll();
  void RecreateAll();

  bool IsValid(uint32_t handle) const { return pool_.IsValid(handle); }
  // The entry of a valid handle, else null.
  VertexBufferEntry* Get(uint32_t handle);
  ResourceHandlePool& Pool() { return pool_; }

  // Creates the entry's buffer from its recorded source; a failure leaves it without one.
  Result CreateDeviceBuffer(VertexBufferEntry& entry);
  static void ReleaseDeviceBuffer(VertexBufferEntry& entry);

 private:
  ResourceHandlePool pool_;
  VertexBufferEntry* entries_ = nullptr;
};

struct VertexBufferRequest {
  const void* data = nullptr;
  uint32_t vertexCount = 0;
  uint32_t stride = 0;
  uint32_t flags = 0;
  uint32_t handle = 0;
};

class VertexBufferCreateQueue {
 public:
  // Built on first use in create-at-once mode.
  static VertexBufferCreateQueue& Instance();

  // Creates the buffers of queued requests in the pool until the queue is empty or about 4 MiB
  // of source data were processed in this call. A request that fails frees its slot. Returns the
  // result of the last creation (0 when none ran).
  Result Drain(VertexBufferManager& pool);

  CreateRequestRing<VertexBufferRequest> ring;
};
