// Reads arbitrary bytes as an "#EMM" material set: the header and bounds check, a library bound
// over the built-in programs with every record's parameters and render flags applied, name
// lookups and the release.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/video/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingDevice* device = [] {
    platform::RecordingDevice* recording = new platform::RecordingDevice();
    recording->logCalls = false;
    Renderer::Instance().device = recording;
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ShaderLibrary::Instance().AddBuiltinPrograms();
    return recording;
  }();
  (void)device;
  // The library reads the block in place: give it exactly the fuzzer's bytes.
  uint8_t* copy = new uint8_t[size + 1];
  std::memcpy(copy, data, size);
  MaterialLibrary* library = MaterialLibrary::Create();
  library->Bind(copy, static_cast<uint32_t>(size));
  library->FindMaterial("White");
  for (int32_t i = 0; i < library->Count(); ++i) library->MaterialAt(i);
  delete library;
  delete[] copy;
  return 0;
}
