// Arbitrary bytes as the title effect table file: entry 0 of the container holds the count and
// the element indices; every id is then looked up.
#include <cstddef>
#include <cstdint>

#include "menu/TitleEffectTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TitleEffectTable table;
  if (table.ReadContainer(data, static_cast<uint32_t>(size)) == 0) return 0;
  volatile int32_t sum = 0;
  for (int32_t id = -1; id <= table.Count(); ++id) sum = sum + table.ElementOf(id);
  return 0;
}
