#pragma once
// Index buffers of 16-bit indices in a fixed pool of 4096 entries (tag 244), kept with their
// source memory for re-creation after a device reset and creatable deferred, as the vertex
// buffers (VertexBufferManager.h). Handle 0 stands for "no index buffer".
#include <cstdint>

#include "core/Result.h"
#include "graphics/CreateRequestRing.h"
#include "graphics/ResourceHandlePool.h"
#include "platform/Device.h"

class RenderCore;

struct IndexBufferEntry {
  const void* source = nullptr;
  uint32_t size = 0;  // index count x 2
  uint32_t flags = 0;
  platform::ObjectId buffer = 0;
};

class IndexBufferManager {
 public:
  static constexpr uint32_t kEntries = 4096;
  static constexpr uint8_t kTag = 244;

  static IndexBufferManager& Instance();

  IndexBufferManager();
  ~IndexBufferManager();
  IndexBufferManager(const IndexBufferManager&) = delete;
  IndexBufferManager& operator=(const IndexBufferManager&) = delete;

  uint32_t Create(uint32_t indexCount, const void* data);
  void Release(uint32_t handle);
  // Records set-indices with the entry's buffer; handle 0 records set-indices with none; an
  // invalid handle records nothing.
  void BindIndices(RenderCore& core, uint32_t handle);
  void ReleaseAll();
  void RecreateAll();

  bool IsValid(uint32_t handle) const { return pool_.IsValid(handle); }
  IndexBufferEntry* Get(uint32_t handle);
  ResourceHandlePool& Pool() { return pool_; }

  Result CreateDeviceBuffer(IndexBufferEntry& entry);
  static void ReleaseDeviceBuffer(IndexBufferEntry& entry);

 private:
  ResourceHandlePool pool_;
  IndexBufferEntry* entries_ = nullptr;
};

struct IndexBufferRequest {
  const void* data = nullptr;
  uint32_t indexCount = 0;
  uint32_t flags = 0;
  uint32_t handle = 0;
};

class IndexBufferCreateQueue {
 public:
  static IndexBufferCreateQueue& Instance();
  // As VertexBufferCreateQueue::Drain.
  Result Drain(IndexBufferManager& pool);

  CreateRequestRing<IndexBufferRequest> ring;
};
