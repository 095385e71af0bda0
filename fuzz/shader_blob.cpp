// Reads arbitrary bytes as a compiled shader blob and assembles the source a device would compile.
#include <cstddef>
#include <cstdint>

#include "platform/video/ShaderBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ShaderBlobView view;
  if (platform::ParseShaderBlob(data, static_cast<uint32_t>(size), &view)) {
    const std::string source = platform::AssembleShaderSource(view, "", "");
    if (source.empty()) return 1;
  }
  return 0;
}
