// Reads arbitrary bytes as a compiled shader blob and assembles the source a device would compile.
// A blob that parses must yield a source holding its whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/video/ShaderBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ShaderBlobView view;
  if (platform::ParseShaderBlob(data, static_cast<uint32_t>(size), &view)) {
    const std::string source = platform::AssembleShaderSource(view, "", "");
    if (source.find(std::string(view.text, view.textSize)) == std::string::npos) std::abort();
  }
  return 0;
}
