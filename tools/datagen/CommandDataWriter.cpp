/*
 * Lays out a command block as one header followed by the charge, command, move and list tables
 * packed back to back, then the move indexes of every list. WriteCommandData first sums the table
 * sizes to fill the header's offsets, then appends the records in the same order, so the offsets
 * stay true only while both passes keep that order. The element helpers and MakeCommand build the
 * records a spec holds.
 */
#include "tools/datagen/CommandDataWriter.h"

#include <cstring>

namespace datagen {

namespace {

// Copies the record's bytes as they lie in memory, so the file layout is the struct layout of the
// types from CommandData.h.
template <typename T>
void AppendRecord(ByteWriter& out, const T& record) {
  out.Append(&record, sizeof(T));
}

}  // namespace

CommandElement InputElement(uint16_t window, uint16_t mask, uint16_t exclusion, uint16_t mode) {
  return {kElementInput, window, mask, exclusion, mode, 0};
}

CommandElement ChargeElement(uint16_t charge) { return {kElementCharge, 0, charge, 0, 0, 0}; }

CommandRecord MakeCommand(const std::vector<CommandElement>& elements) {
  CommandRecord record{};
  // Elements past kCommandMaxElements are dropped; count tells the reader how many of the fixed
  // slots are in use.
  const size_t count = elements.size() < kCommandMaxElements ? elements.size() : kCommandMaxElements;
  for (size_t i = 0; i < count; ++i) record.elements[i] = elements[i];
  record.count = static_cast<int32_t>(count);
  return record;
}

Bytes WriteCommandData(const CommandDataSpec& spec) {
  CommandDataHeader header{};
  // All eight magic bytes are copied, the embedded zeros included.
  std::memcpy(header.magic, "#CMD\0\0\0\1", 8);
  header.chargeCount = static_cast<uint16_t>(spec.charges.size());
  int32_t at = sizeof(CommandDataHeader);
  header.chargeOffset = at;
  at += static_cast<int32_t>(spec.charges.size() * sizeof(ChargeDef));
  header.commandOffset = at;
  at += static_cast<int32_t>(spec.commands.size() * sizeof(CommandRecord));
  header.moveOffset = at;
  at += static_cast<int32_t>(spec.moves.size() * sizeof(MoveRecord));
  header.listOffset = at;
  at += static_cast<int32_t>(spec.lists.size() * sizeof(MoveList));

  ByteWriter out;
  AppendRecord(out, header);
  for (const ChargeDef& charge : spec.charges) AppendRecord(out, charge);
  for (const CommandRecord& command : spec.commands) AppendRecord(out, command);
  for (const MoveRecord& move : spec.moves) AppendRecord(out, move);
  // Each list's indexes follow the list table; the offset counts from the list's own header.
  int32_t arrays = at;
  for (size_t i = 0; i < spec.lists.size(); ++i) {
    const int32_t headerAt = header.listOffset + static_cast<int32_t>(i * sizeof(MoveList));
    // Example: with two lists and the table at L, indexes start at L + 2 * sizeof(MoveList), so
    // the first list gets offset 2 * sizeof(MoveList) and the second sizeof(MoveList) plus twice
    // the first list's length.
    const MoveList list{static_cast<uint16_t>(spec.lists[i].size()), 0, arrays - headerAt};
    AppendRecord(out, list);
    arrays += static_cast<int32_t>(spec.lists[i].size() * 2);
  }
  for (const std::vector<uint16_t>& list : spec.lists) {
    for (uint16_t move : list) out.U16(move);
  }
  out.Align(4);
  return out.Take();
}

}  // namespace datagen
