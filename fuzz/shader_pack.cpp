// Reads arbitrary bytes as a shader pack into the vertex shader table (on a recording device);
// the table is emptied after every input.
#include <cstddef>
#include <cstdint>

#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/video/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  VertexShaderTable& table = VertexShaderTable::Instance();
  table.LoadPack(data, static_cast<uint32_t>(size));
  for (int32_t i = 0; i < table.Count(); ++i) table.FindByName(table.At(i)->name);
  table.Clear();
  return 0;
}
