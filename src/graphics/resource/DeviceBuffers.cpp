/*
 * Creates a device vertex or index buffer of a given byte size and copies its source bytes into
 * it. It also offers a release helper that clears the id, and an overflow-checked byte count.
 * Every failure path of creation releases what was made, so the caller sees either a filled buffer
 * or an id of 0.
 */
#include "graphics/resource/DeviceBuffers.h"

#include <cstring>

#include "graphics/render/Renderer.h"
#include "graphics/resource/VertexBufferManager.h"

namespace {

Result FillBuffer(platform::Device& device, platform::ObjectId buffer, const void* source,
                  uint32_t size) {
  void* data = nullptr;
  if (device.LockBuffer(buffer, 0, 0, &data, 0) < 0 || data == nullptr) return kErrFailure;
  std::memcpy(data, source, size);
  device.UnlockBuffer(buffer);
  return kOk;
}

}  // namespace

Result CreateFilledBuffer(DeviceBufferKind kind, const void* source, uint32_t size,
                          uint32_t flags, platform::ObjectId* buffer) {
  *buffer = 0;
  platform::Device* device = Renderer::Instance().device;
  if (size == 0 || source == nullptr || device == nullptr) return kErrFailure;
  const uint32_t usage =
      (flags & kBufferFlagDynamic) != 0 ? platform::kUsageDynamic : platform::kUsageWriteOnly;
  const platform::HResult created =
      kind == DeviceBufferKind::kVertex
          ? device->CreateVertexBuffer(size, usage, 0, platform::kPoolDefault, buffer)
          : device->CreateIndexBuffer(size, usage, platform::kFmtIndex16, platform::kPoolDefault,
                                      buffer);
  if (created < 0 || *buffer == 0) {
    ReleaseDeviceObject(buffer);
    return kErrFailure;
  }
  if (FillBuffer(*device, *buffer, source, size) != kOk) {
    ReleaseDeviceObject(buffer);
    return kErrFailure;
  }
  return kOk;
}

void ReleaseDeviceObject(platform::ObjectId* object) {
  platform::Device* device = Renderer::Instance().device;
  // The id is cleared even when there is no device, so a second release does nothing.
  if (*object != 0 && device != nullptr) device->ReleaseObject(*object);
  *object = 0;
}

uint32_t BufferBytes(uint32_t count, uint32_t unit) {
  // Widened before multiplying: 1000 x 32 gives 32000, while 70000 x 70000 is about 4.9e9 and
  // yields 0.
  const uint64_t bytes = static_cast<uint64_t>(count) * unit;
  return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}
