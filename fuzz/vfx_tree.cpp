// Reads arbitrary bytes as an effect tree: every id path of the first groups, entries and
// variants is followed and tested for model, emitter and trail nodes, as the effect lookups do.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle/vfx/VfxResourceBank.h"
#include "io/EmbContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* copy = new uint8_t[size + 1];
  std::memcpy(copy, data, size);
  const auto bytes = static_cast<uint32_t>(size);
  volatile int32_t sink = 0;
  for (int32_t kind = 0; kind < 3; ++kind) {
    for (int32_t group = 0; group < 4; ++group) {
      for (int32_t entry = 0; entry < 4; ++entry) {
        const int32_t path[3] = {kind, group, entry};
        uint32_t nodeSize = 0;
        const uint8_t* node = VfxResourceBank::FindContainer(copy, bytes, path, 3, &nodeSize);
        if (node == nullptr) continue;
        sink = sink + (VfxIsModelNode(node, nodeSize) ? 1 : 0) + (VfxIsEmitterNode(node, nodeSize) ? 2 : 0) +
               (VfxIsTrailNode(node, nodeSize) ? 4 : 0);
        const EmbContainer view(node, nodeSize);
        for (uint32_t v = 0; v < view.Count() && v < 8; ++v) {
          sink = sink + (VfxIsModelNode(view.ItemData(static_cast<int32_t>(v)), view.ItemSize(static_cast<int32_t>(v))) ? 1 : 0);
          if (const char* name = view.ItemName(static_cast<int32_t>(v))) sink = sink + name[0];
        }
      }
    }
  }
  delete[] copy;
  return 0;
}
