#pragma once
// A checked view of "#BVS" effect-table data. Bind walks every list, event, group, member,
// definition, parameter record, binding key block and timed-event block once and refuses data
// where any count or offset leads outside the bytes; afterwards records are read in place.
#include <cstdint>

#include "battle/vfx/VfxBvsFormat.h"
#include "core/Result.h"

class VfxBvsTable {
 public:
  VfxBvsTable() = default;
  // 0, or 0x80000002 (the view is left empty) for data that is not a whole table.
  Result Bind(const void* data, uint32_t size);
  bool IsBound() const { return data_ != nullptr; }
  const uint8_t* Data() const { return data_; }

  // The first event list or effect group with that number, or null.
  const BvsEventList* FindEventList(uint16_t number) const;
  const BvsGroup* FindGroup(uint16_t number) const;
  // The last definition with that id, or null.
  const BvsDefinition* FindDefinition(uint32_t id) const;

  // Records inside a checked table (null for indices outside their lists).
  static const BvsEvent* EventOf(const BvsEventList& list, int32_t index);
  static const BvsMember* MemberOf(const BvsGroup& group, int32_t index);
  // The definition an event or member points at, null when its offset is 0.
  static const BvsDefinition* DefinitionAt(const void* record, int32_t offset);
  static const VfxParamRecord* RecordOf(const BvsDefinition& definition, int32_t index);
  // The first record of a definition, null without records.
  static const VfxParamRecord* RecordsOf(const BvsDefinition& definition);
  static const VfxTimedEvent* TimedEventOf(const VfxParamRecord& record, int32_t index);
  static const uint8_t* BindingKeys(const VfxParamRecord& record);
  static const void* FadeDataOf(const BvsEventList& list);

 private:
  bool CheckReferenced(const void* record, int32_t offset) const;
  bool CheckDefinition(const BvsDefinition* definition) const;
  bool CheckRecord(const VfxParamRecord* record) const;
  const BvsHeader* Header() const { return reinterpret_cast<const BvsHeader*>(data_); }

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// Whether data begins with the magic and version of an effect table.
bool BvsHasHeader(const void* data, uint32_t size);
