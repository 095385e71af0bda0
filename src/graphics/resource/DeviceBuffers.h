#pragma once
// What the vertex and index buffer pools share: creating a write-only (or dynamic) default-pool
// buffer on the renderer's device and filling it whole from its source memory.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

// Source bytes a drain of a creation queue processes per call before it returns.
constexpr uint32_t kCreateDrainBudget = 0x400000;

enum class DeviceBufferKind { kVertex, kIndex };

// Creates the buffer (usage 0x200 when flags bit 0 is set, else 8) and fills it from source.
// 0x80000000 when size is 0, source is null, there is no device, or creation or the lock fails;
// *buffer is then 0 (a buffer created before the failure is released).
Result CreateFilledBuffer(DeviceBufferKind kind, const void* source, uint32_t size,
                          uint32_t flags, platform::ObjectId* buffer);
// Releases the buffer and clears the id.
void ReleaseDeviceObject(platform::ObjectId* object);
// count x unit, or 0 when the product does not fit 32 bits (such a buffer cannot be made).
uint32_t BufferBytes(uint32_t count, uint32_t unit);
