// Reads arbitrary text as the network service's comma-separated records: a card profile line,
// a ranking list text of each kept list, and quoted texts one after another.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/nesys/CsvCodec.h"
#include "net/nesys/NesysCardService.h"
#include "net/nesys/NesysRankingState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const auto length = static_cast<int32_t>(size);
  NesysCardProfile profile;
  profile.Clear();
  ReadCardProfile(text, length, &profile);

  NesysRankingState state;
  state.Parse(text, length);
  // The same fields under every kept list id, so each record type reads them.
  for (const char* prefix : {"0,", "1,", "8,", "9,", "14,", "20,"}) {
    std::vector<char> line(prefix, prefix + std::strlen(prefix));
    line.insert(line.end(), text, text + size);
    state.Parse(line.data(), static_cast<int32_t>(line.size()));
  }

  nesys::CsvReader reader(text, length);
  char16_t wide[16];
  int32_t number = 0;
  for (int i = 0; i < 64; ++i) {
    if (reader.ReadText(wide, 16) == 0 && reader.ReadInt32(&number) == 0) break;
  }
  return 0;
}
