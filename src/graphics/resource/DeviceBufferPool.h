#pragma once
// What the vertex and index buffer pools share: a fixed pool of handles to device buffers, each
// entry remembering the memory its contents came from, so that every buffer can be released
// before a device reset and rebuilt and refilled afterwards; and a queue that defers creation
// while a battle loads on the loader thread, drained by the main thread afterwards.
#include <cstdint>

#include "core/Result.h"
#include "graphics/resource/CreateRequestRing.h"
#include "graphics/resource/DeviceBuffers.h"
#include "graphics/resource/ResourceHandlePool.h"
#include "platform/video/Device.h"

// Bit 0: dynamic usage (never requested: creation always passes 0).
constexpr uint32_t kBufferFlagDynamic = 1;

struct DeviceBufferEntry {
  const void* source = nullptr;  // kept for refilling; must outlive the handle
  uint32_t size = 0;             // element count x stride
  uint32_t stride = 0;
  uint32_t flags = 0;
  platform::ObjectId buffer = 0;
};

struct DeviceBufferRequest {
  const void* data = nullptr;
  uint32_t count = 0;
  uint32_t stride = 0;
  uint32_t flags = 0;
  uint32_t handle = 0;
};

class DeviceBufferPool;

class DeviceBufferCreateQueue {
 public:
  // Creates the buffers of queued requests in the pool until the queue is empty or about 4 MiB
  // of source data were processed in this call. A request that fails frees its slot. Returns the
  // result of the last creation (0 when none ran).
  Result Drain(DeviceBufferPool& pool);

  CreateRequestRing<DeviceBufferRequest> ring;
};

class DeviceBufferPool {
 public:
  DeviceBufferPool(DeviceBufferKind kind, uint32_t entries, uint8_t tag,
                   DeviceBufferCreateQueue& queue);
  ~DeviceBufferPool();
  DeviceBufferPool(const DeviceBufferPool&) = delete;
  DeviceBufferPool& operator=(const DeviceBufferPool&) = delete;

  // A handle, or 0xFFFFFFFF when no slot is free or creation at once fails. In defer mode the
  // handle has no buffer until the queue is drained.
  uint32_t Create(uint32_t count, const void* data, uint32_t stride);
  // Releases the entry's buffer and frees the slot; the handle then stops validating.
  void Release(uint32_t handle);
  // Device reset: release every buffer / create and refill every entry that has a source.
  void ReleaseAll();
  void RecreateAll();

  bool IsValid(uint32_t handle) const { return pool_.IsValid(handle); }
  // The entry of a valid handle, else null.
  DeviceBufferEntry* Get(uint32_t handle);
  ResourceHandlePool& Pool() { return pool_; }

  // Creates the entry's buffer from its recorded source; a failure leaves it without one.
  Result CreateDeviceBuffer(DeviceBufferEntry& entry);
  static void ReleaseDeviceBuffer(DeviceBufferEntry& entry);

 private:
  const DeviceBufferKind kind_;
  DeviceBufferCreateQueue& queue_;
  ResourceHandlePool pool_;
  DeviceBufferEntry* entries_ = nullptr;
};
