// Loads arbitrary bytes as a texture pack into a texture list on the recording device, the
// road every pack of the game takes: the "#EMB" entries, the DDS header fields read for mip
// levels, cube flag and stored size, and the image reader behind the device.
#include <cstddef>
#include <cstdint>

#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "platform/video/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  TextureList* list = TextureList::CreateFromPack(data, static_cast<uint32_t>(size), 0);
  delete list;
  Renderer::Instance().device = nullptr;
  return 0;
}
