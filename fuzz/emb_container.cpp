// Walks every entry, name and nested container of arbitrary bytes read as an "#EMB" container.
#include <cstddef>
#include <cstdint>

#include "io/EmbContainer.h"

namespace {

// The sum folds in each item's last byte and each name's first byte, so both pointers are read at
// the far end of their stated extent.
uint32_t Walk(const uint8_t* data, uint32_t size, int depth) {
  const EmbContainer emb(data, size);
  uint32_t sum = 0;
  const uint32_t count = emb.Count() < 4096 ? emb.Count() : 4096;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t index = static_cast<int32_t>(i);
    const uint8_t* item = emb.ItemData(index);
    const uint32_t itemSize = emb.ItemSize(index);
    if (item != nullptr && itemSize != 0) sum += item[itemSize - 1];
    if (const char* name = emb.ItemName(index)) sum += static_cast<uint8_t>(name[0]);
    // Nested containers are walked only while depth is below four, so self-nesting data cannot
    // recurse without limit.
    if (depth < 4 && EmbHasMagic(item, itemSize)) sum += Walk(item, itemSize, depth + 1);
  }
  // The name lookup runs once at every level, including on empty or rejected data.
  return sum + static_cast<uint32_t>(emb.FindItem("a.tex.emb") + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Walk(data, static_cast<uint32_t>(size), 0);
  return 0;
}
