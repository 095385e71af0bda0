// Feeds the panel-script reader arbitrary text and plays what it accepts, with a scene starting
// now and then so that its waits are passed.
#include <cstddef>
#include <cstdint>

#include "tools/sim/PanelScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PanelScript script;
  int32_t badLine = 0;
  if (script.Parse(reinterpret_cast<const char*>(data), size, &badLine) != kOk) return 0;
  for (size_t i = 0; i < script.Events().size() && i < 4096; ++i) {
    if (i % 7 == 3) script.NoteSceneStart(static_cast<int32_t>(i % 45));
    script.Step();
  }
  return 0;
}
