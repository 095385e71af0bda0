// Reads arbitrary bytes as a ".sds" technique file into a shader library whose tables hold the
// built-in shaders (on a recording device); the library is emptied after every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/shader/BuiltinShaders.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/system/MessageBox.h"
#include "platform/video/RecordingDevice.h"

namespace {

// Keeps the boxes of rejected lines from piling up.
class DiscardBoxes : public platform::MessageBoxSink {
 public:
  void Show(const char*, const char*) override {}
};

bool Prepare() {
  static platform::RecordingDevice device;
  static DiscardBoxes boxes;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  platform::SetMessageBoxSink(&boxes);
  AddBuiltinVertexShaders(VertexShaderTable::Instance());
  AddBuiltinPixelShaders(PixelShaderTable::Instance());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Prepare();
  (void)ready;
  ShaderLibrary& library = ShaderLibrary::Instance();
  library.LoadTechniqueFile(data, static_cast<uint32_t>(size));
  // Every program the library took must be found again by its name (a name may fill its whole
  // field without a terminator).
  bool lost = false;
  for (int32_t i = 0; i < library.Count(); ++i) {
    char name[kProgramNameLength + 1] = {};
    std::memcpy(name, library.At(i)->name, kProgramNameLength);
    if (library.FindProgram(name) < 0) lost = true;
  }
  library.Clear();
  if (lost || library.Count() != 0) std::abort();
  return 0;
}
