// Reads arbitrary bytes as a decompressed event file: the container's items, the "#BES"
// record's entries, their battle tables and rule counts, and the event's pictures.
#include <cstddef>
#include <cstdint>

#include "scene/EventData.h"

namespace {

void Touch(const uint8_t* bytes, size_t size) {
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < size; ++i) sink = sink ^ bytes[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EventData& events = EventData::Instance();
  events.UseData(data, static_cast<uint32_t>(size));
  const int32_t count = events.GetCount();
  for (int32_t i = 0; i <= count && i < 64; ++i) {
    const uint8_t* entry = events.GetEntry(i);
    if (entry == nullptr) continue;
    Touch(entry, kEventEntrySize);
    int32_t battles = 0;
    const uint8_t* table = events.GetBattles(i, &battles);
    if (table != nullptr) Touch(table, static_cast<size_t>(battles) * kEventBattleSize);
    events.GetRuleCount(i, 0);
    events.GetRuleCount(i, 1);
  }
  for (int32_t i = -1; i < 8; ++i) {
    if (const uint8_t* resource = events.GetResource(i)) Touch(resource, 8);
  }
  events.UseData(nullptr, 0);
  return 0;
}
