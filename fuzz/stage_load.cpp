// Loads arbitrary bytes as a stage pack: the set-up scripts in entries 0 and 1 run with the
// stage libraries (objects made from whatever entries they name, pack lookups by number and by
// name), then the stage runs a few frames and unloads. Every script run has a small instruction
// budget, and a set-up script that does not finish fails the load, so no input can hold it.
// The Lua states take their many small blocks from a heap of their own, as the cabinet's do.
#include <cstddef>
#include <cstdint>

#include "battle/stage/StageManager.h"
#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptObject.h"

namespace {

Heap& ScriptHeap() {
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{64u << 20, 1u << 17, 0, 0, nullptr};
    made->Configure(&config);
    return made;
  }();
  return *heap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A bounded game heap with room for libFuzzer's own many blocks (its corpus lives there too).
  static const bool configured = [] {
    const HeapConfig config{256u << 20, 1u << 17, 0, 0, nullptr};
    return Heap::Instance().Configure(&config) == kOk;
  }();
  if (!configured) return 0;
  SetScriptHeap(&ScriptHeap());
  SetScriptInstructionBudget(200000);
  StageFiles files;
  files.Clear();
  files.pack = data;
  files.packSize = static_cast<int32_t>(size);
  StageManager stage;
  stage.LoadFiles(files, 0);
  if (stage.IsReady() == 1) {
    stage.Start(nullptr);
    for (int frame = 0; frame < 4; ++frame) stage.Update();
    stage.Stop();
  }
  stage.Unload();
  return 0;
}
