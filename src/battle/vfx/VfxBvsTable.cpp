/*
 * Binds a "#BVS" byte block as a read-only view. Bind checks the header, then the three tables,
 * every definition with its parameter records, every event list with its events and colour-fade
 * data, and every group with its members. It keeps the view only if all of them pass. The Find
 * methods scan the header's tables linearly. The static accessors follow relative offsets from a
 * record with no further checks, relying on what Bind verified. Table offsets count from the data
 * start; every other offset counts from the record that holds it.
 */
#include "battle/vfx/VfxBvsTable.h"

#include <cstring>

#include "battle/vfx/ColorFadeRecord.h"

namespace {

template <typename T>
const T* At(const void* base, int64_t offset) {
  // Adds a signed byte offset to any base with no bounds check; callers confirm the range with
  // InRange first.
  return reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + offset);
}

uint64_t Bytes(int32_t count, uint32_t unit) {
  // The product is taken in 64 bits so it cannot wrap: 0x7FFFFFFF records of 48 bytes need more
  // than 32 bits. Negative counts are refused before this is called.
  return static_cast<uint64_t>(count) * unit;
}

}  // namespace

bool BvsHasHeader(const void* data, uint32_t size) {
  if (data == nullptr || size < sizeof(BvsHeader)) return false;
  BvsHeader header;
  std::memcpy(&header, data, sizeof header);
  uint32_t magic;
  // Copying the four magic bytes into a word reads them little-endian for comparison with
  // kBvsMagic.
  std::memcpy(&magic, header.magic, 4);
  return magic == kBvsMagic && header.version == kBvsVersion;
}

// Pointer arithmetic on offsets read from the data is done in 64 bits and checked before any
// record is formed from it.
// The colour-fade record of an event list with its whole key table inside the file.
static bool FadeFits(const uint8_t* base, uint32_t size, const void* record, int64_t offset) {
  const uint8_t* fade = static_cast<const uint8_t*>(record) + offset;
  // Passes the bytes left from the fade record to the end of the data, so its key table is bounded
  // too. The caller must already have confirmed that the record starts inside the data.
  return CheckColorFadeRecord(fade, static_cast<size_t>(base + size - fade));
}

static bool InRange(const uint8_t* base, uint32_t size, const void* record, int64_t offset,
             uint64_t bytes) {
  // start is the target's position from the data start: a record at 100 with offset -40 gives 60.
  // Then 60 plus 48 bytes is 108, which fails when size is 100.
  const int64_t start = static_cast<const uint8_t*>(record) - base + offset;
  return start >= 0 && static_cast<uint64_t>(start) + bytes <= size;
}

bool VfxBvsTable::CheckRecord(const VfxParamRecord* record) const {
  VfxParamRecord r;
  std::memcpy(&r, record, sizeof r);
  // Negative counts are refused before Bytes would turn them into huge unsigned sizes.
  if (r.keyCount < 0 || r.eventCount < 0) return false;
  // A non-zero count with a zero offset is refused; a zero count accepts any offset.
  if (r.keyCount > 0 && (r.keyOffset == 0 ||
                         !InRange(data_, size_, record, r.keyOffset, Bytes(r.keyCount, kVfxBindingKeySize)))) {
    return false;
  }
  if (r.eventCount > 0 && (r.eventOffset == 0 ||
                           !InRange(data_, size_, record, r.eventOffset,
                                    Bytes(r.eventCount, sizeof(VfxTimedEvent))))) {
    return false;
  }
  return true;
}

bool VfxBvsTable::CheckDefinition(const BvsDefinition* definition) const {
  BvsDefinition d;
  std::memcpy(&d, definition, sizeof d);
  if (d.recordCount < 0) return false;
  // A definition with no records, or with record offset 0, passes; RecordOf then returns null for
  // it.
  if (d.recordCount == 0 || d.recordOffset == 0) return true;
  if (!InRange(data_, size_, definition, d.recordOffset, Bytes(d.recordCount, sizeof(VfxParamRecord)))) {
    return false;
  }
  const auto* records = At<VfxParamRecord>(definition, d.recordOffset);
  for (int32_t i = 0; i < d.recordCount; ++i) {
    if (!CheckRecord(&records[i])) return false;
  }
  return true;
}

// A definition reached through a relative offset must lie whole inside the data and hold together.
bool VfxBvsTable::CheckReferenced(const void* record, int32_t offset) const {
  // Offset 0 means no definition; DefinitionAt returns null for it.
  if (offset == 0) return true;
  if (!InRange(data_, size_, record, offset, sizeof(BvsDefinition))) return false;
  return CheckDefinition(At<BvsDefinition>(record, offset));
}

Result VfxBvsTable::Bind(const void* data, uint32_t size) {
  // Clearing first means a failed Bind leaves the view empty, even after an earlier successful
  // bind.
  data_ = nullptr;
  size_ = 0;
  if (!BvsHasHeader(data, size)) return kErrBadData;
  const auto* bytes = static_cast<const uint8_t*>(data);
  BvsHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.listCount < 0 || h.groupCount < 0 || h.definitionCount < 0) return kErrBadData;
  // Check against the candidate bytes before the view is taken.
  data_ = bytes;
  // The members are set before checking because CheckDefinition, CheckRecord and CheckReferenced
  // read data_ and size_.
  size_ = size;
  const bool tablesFit =
      InRange(bytes, size, bytes, h.listOffset, Bytes(h.listCount, sizeof(BvsEventList))) &&
      InRange(bytes, size, bytes, h.groupOffset, Bytes(h.groupCount, sizeof(BvsGroup))) &&
      InRange(bytes, size, bytes, h.definitionOffset, Bytes(h.definitionCount, sizeof(BvsDefinition)));
  bool ok = tablesFit;
  // The ok gate stops all later loops at the first failure.
  for (int32_t i = 0; ok && i < h.definitionCount; ++i) {
    ok = CheckDefinition(At<BvsDefinition>(bytes, h.definitionOffset) + i);
  }
  for (int32_t i = 0; ok && i < h.listCount; ++i) {
    const BvsEventList* list = At<BvsEventList>(bytes, h.listOffset) + i;
    BvsEventList l;
    std::memcpy(&l, list, sizeof l);
    ok = l.eventCount >= 0 &&
         (l.eventCount == 0 || InRange(bytes, size, list, l.eventOffset, Bytes(l.eventCount, sizeof(BvsEvent)))) &&
         (l.fadeOffset == 0 || (InRange(bytes, size, list, l.fadeOffset, 1) && FadeFits(bytes, size, list, l.fadeOffset)));
    for (int32_t e = 0; ok && e < l.eventCount; ++e) {
      const BvsEvent* event = At<BvsEvent>(list, l.eventOffset) + e;
      // Each event's definition is checked where it points, whether or not that lies inside the
      // definition table.
      ok = CheckReferenced(event, event->definitionOffset);
    }
  }
  for (int32_t i = 0; ok && i < h.groupCount; ++i) {
    const BvsGroup* group = At<BvsGroup>(bytes, h.groupOffset) + i;
    BvsGroup g;
    std::memcpy(&g, group, sizeof g);
    ok = g.memberCount >= 0 &&
         (g.memberCount == 0 || InRange(bytes, size, group, g.memberOffset, Bytes(g.memberCount, sizeof(BvsMember))));
    for (int32_t m = 0; ok && m < g.memberCount; ++m) {
      const BvsMember* member = At<BvsMember>(group, g.memberOffset) + m;
      ok = CheckReferenced(member, member->definitionOffset);
    }
  }
  if (!ok) {
    // On any failure the view is cleared again, so IsBound reports false.
    data_ = nullptr;
    size_ = 0;
    return kErrBadData;
  }
  return kOk;
}

const BvsEventList* VfxBvsTable::FindEventList(uint16_t number) const {
  if (data_ == nullptr) return nullptr;
  const auto* lists = At<BvsEventList>(data_, Header()->listOffset);
  for (int32_t i = 0; i < Header()->listCount; ++i) {
    // The first list with the number is returned; later duplicates are never reached.
    if (lists[i].number == number) return &lists[i];
  }
  return nullptr;
}

const BvsGroup* VfxBvsTable::FindGroup(uint16_t number) const {
  if (data_ == nullptr) return nullptr;
  const auto* groups = At<BvsGroup>(data_, Header()->groupOffset);
  for (int32_t i = 0; i < Header()->groupCount; ++i) {
    if (groups[i].number == number) return &groups[i];
  }
  return nullptr;
}

const BvsDefinition* VfxBvsTable::FindDefinition(uint32_t id) const {
  if (data_ == nullptr) return nullptr;
  const auto* definitions = At<BvsDefinition>(data_, Header()->definitionOffset);
  const BvsDefinition* found = nullptr;
  for (int32_t i = 0; i < Header()->definitionCount; ++i) {
    if (definitions[i].id == id) found = &definitions[i];
  }
  return found;
}

const BvsEvent* VfxBvsTable::EventOf(const BvsEventList& list, int32_t index) {
  if (index < 0 || index >= list.eventCount) return nullptr;
  return At<BvsEvent>(&list, list.eventOffset) + index;
}

const BvsMember* VfxBvsTable::MemberOf(const BvsGroup& group, int32_t index) {
  if (index < 0 || index >= group.memberCount) return nullptr;
  return At<BvsMember>(&group, group.memberOffset) + index;
}

const BvsDefinition* VfxBvsTable::DefinitionAt(const void* record, int32_t offset) {
  // Only meaningful for event or member records of a bound table, whose offsets Bind has checked.
  return offset == 0 ? nullptr : At<BvsDefinition>(record, offset);
}

const VfxParamRecord* VfxBvsTable::RecordOf(const BvsDefinition& definition, int32_t index) {
  // Offset 0 yields null even with a positive count, matching what CheckDefinition accepts.
  if (index < 0 || index >= definition.recordCount || definition.recordOffset == 0) return nullptr;
  return At<VfxParamRecord>(&definition, definition.recordOffset) + index;
}

const VfxParamRecord* VfxBvsTable::RecordsOf(const BvsDefinition& definition) {
  return RecordOf(definition, 0);
}

const VfxTimedEvent* VfxBvsTable::TimedEventOf(const VfxParamRecord& record, int32_t index) {
  if (index < 0 || index >= record.eventCount || record.eventOffset == 0) return nullptr;
  return At<VfxTimedEvent>(&record, record.eventOffset) + index;
}

const uint8_t* VfxBvsTable::BindingKeys(const VfxParamRecord& record) {
  if (record.keyCount <= 0 || record.keyOffset == 0) return nullptr;
  // The pointer starts keyCount blocks of kVfxBindingKeySize bytes; callers take the count from
  // the record.
  return At<uint8_t>(&record, record.keyOffset);
}

const void* VfxBvsTable::FadeDataOf(const BvsEventList& list) {
  // The pointer is a colour-fade record that Bind checked with CheckColorFadeRecord.
  return list.fadeOffset == 0 ? nullptr : At<uint8_t>(&list, list.fadeOffset);
}
