// Looks up the names a stage load asks for in arbitrary bytes read as a stage pack.
#include <cstddef>
#include <cstdint>

#include "battle/stage/StagePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  const char* const names[] = {"setup0.lua", "LENSFLARE.emb", "stage.tex.emb", "x"};
  int32_t sum = 0;
  for (const char* name : names) sum += StageFindPackEntry(data, length, name);
  return sum == -1000 ? 0 : 0;
}
