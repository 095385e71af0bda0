// Arbitrary bytes as a title or guild-flag picture container: the first byte picks the entry,
// the rest is the container. Entry offsets and sizes, the compressed entry and the texture pack
// inside it are all outside data.
#include <cstddef>
#include <cstdint>

#include "graphics/render/Renderer.h"
#include "menu/ProfileTexture.h"
#include "platform/video/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  {
    ProfileTexture picture;
    picture.LoadFromContainer(data + 1, static_cast<uint32_t>(size - 1), static_cast<int8_t>(data[0]));
  }
  Renderer::Instance().device = nullptr;
  return 0;
}
