// Reads arbitrary bytes as a "#BVS" effect table: the whole-table check, then every lookup and
// every record, member, event, binding key and timed event the check accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle/vfx/VfxBvsTable.h"

// Every value read below is summed into a volatile, so each pointer the table hands back is
// actually dereferenced.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bind is given a writable copy of the input rather than the fuzzer's const buffer.
  uint8_t* copy = new uint8_t[size + 1];
  std::memcpy(copy, data, size);
  VfxBvsTable table;
  // The lookups run only when Bind returned kOk for the whole table.
  if (table.Bind(copy, static_cast<uint32_t>(size)) == kOk) {
    volatile uint32_t sink = 0;
    // Numbers 0 through 399 are tried both as group numbers and as event-list numbers; each fits
    // the 16-bit key unchanged.
    for (uint32_t number = 0; number < 400; ++number) {
      if (const BvsGroup* group = table.FindGroup(static_cast<uint16_t>(number))) {
        for (int32_t m = 0; m < group->memberCount; ++m) {
          const BvsMember* member = VfxBvsTable::MemberOf(*group, m);
          // The definition is reached through an offset stored in the member itself; a null result
          // skips that member.
          const BvsDefinition* d = VfxBvsTable::DefinitionAt(member, member->definitionOffset);
          if (d == nullptr) continue;
          sink = sink + d->id;
          if (const VfxParamRecord* r = VfxBvsTable::RecordOf(*d, member->recordIndex)) {
            for (int32_t e = 0; e < r->eventCount; ++e) sink = sink + VfxBvsTable::TimedEventOf(*r, e)->kind;
            // The keys are read as keyCount entries of 32 bytes, so the last byte is taken, e.g.
            // keyCount 2 reads keys[63].
            if (const uint8_t* keys = VfxBvsTable::BindingKeys(*r)) sink = sink + keys[r->keyCount * 32 - 1];
          }
        }
      }
      if (const BvsEventList* list = table.FindEventList(static_cast<uint16_t>(number))) {
        for (int32_t e = 0; e < list->eventCount; ++e) {
          const BvsEvent* event = VfxBvsTable::EventOf(*list, e);
          const BvsDefinition* d = VfxBvsTable::DefinitionAt(event, event->definitionOffset);
          if (d != nullptr && VfxBvsTable::RecordOf(*d, event->recordIndex) != nullptr) sink = sink + 1;
        }
        // FadeDataOf may return null, and only a non-null result is read.
        if (const void* fade = VfxBvsTable::FadeDataOf(*list)) sink = sink + *static_cast<const uint8_t*>(fade);
      }
    }
    (void)table.FindDefinition(0x00000000);
  }
  delete[] copy;
  return 0;
}
