// Makes textures from arbitrary bytes as DDS, PNG or JPEG images on the recording device, both
// as a 2D texture rounded to powers of two and as a cube map.
#include <cstddef>
#include <cstdint>

#include "platform/video/RecordingDevice.h"
#include "platform/image/TextureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RecordingDevice device;
  device.logCalls = false;
  platform::ObjectId texture = 0;
  const uint32_t length = static_cast<uint32_t>(size);
  if (platform::CreateTextureFromFileInMemoryEx(
          &device, data, length, platform::kD3dxDefault, platform::kD3dxDefault, 0, 0,
          platform::kFmtUnknown, platform::kPoolDefault, 0, 0, 0, &texture) == platform::kD3dOk) {
    device.ReleaseObject(texture);
  }
  if (platform::CreateCubeTextureFromFileInMemoryEx(
          &device, data, length, platform::kD3dxDefaultNonPow2, 1, 0, platform::kFmtUnknown,
          platform::kPoolDefault, 0, 0, 0, &texture) == platform::kD3dOk) {
    device.ReleaseObject(texture);
  }
  return 0;
}
