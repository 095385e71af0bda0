/*
 * WriteActionScript builds a block in one growing buffer: a 24-byte header, an optional float size
 * table, a table of u32 entry offsets, each present entry, then the optional damage sets. Space
 * for each offset is zeroed first and patched once the data it points to has been appended, so a
 * placeholder must exist before its target is written. Entry offsets and the damage-table offset
 * count from the block's start, while a track's offsets count from its own 12-byte record. The
 * element builders return the fixed-size records that a track's ranges carry, and BoxElement can
 * lay a damage-set index over its pass data.
 */
#include "tools/datagen/ActionScriptWriter.h"

namespace datagen {

namespace {

// The record at trackAt holds the kind, the range count, then the offsets of the range pairs and
// of the element data measured from the record itself; for example, a record at 100 whose pairs
// start at 124 and data at 132 gets 24 and 32.
void WriteTrack(ByteWriter& out, size_t trackAt, const ScriptTrackSpec& track) {
  out.Align(4);
  const size_t rangesAt = out.Size();
  for (const ScriptRangeSpec& range : track.ranges) {
    out.U16(range.start);
    out.U16(range.end);
  }
  out.Align(4);
  const size_t dataAt = out.Size();
  // Elements go back to back in range order with no padding or size check, so range i's element
  // sits at the data offset plus i times the element size only when every element has the kind's
  // size.
  for (const ScriptRangeSpec& range : track.ranges) out.Append(range.element);
  out.PatchU16(trackAt, track.kind);
  out.PatchU16(trackAt + 2, static_cast<uint16_t>(track.ranges.size()));
  out.PatchU32(trackAt + 4, static_cast<uint32_t>(rangesAt - trackAt));
  out.PatchU32(trackAt + 8, static_cast<uint32_t>(dataAt - trackAt));
}

void WriteEntry(ByteWriter& out, const ScriptEntrySpec& entry) {
  out.Align(4);
  out.U16(entry.boundary1);
  out.U16(entry.boundary2);
  out.U16(entry.boundary3);
  out.U16(static_cast<uint16_t>(entry.length));
  out.U32(entry.flags);
  out.U16(static_cast<uint16_t>(entry.valueA));
  out.U16(static_cast<uint16_t>(entry.valueB));
  out.U32(entry.valueC);
  out.U16(entry.attributes);
  out.U16(static_cast<uint16_t>(entry.tracks.size()));
  // The track table follows the 28-byte entry header directly (16 bytes of u16 and u32 fields,
  // then valueC, attributes, the count and this offset), so its offset from the entry's start is
  // 28, or 0 with no tracks.
  out.U32(entry.tracks.empty() ? 0 : 28);
  const size_t tableAt = out.Size();
  out.Zeros(entry.tracks.size() * 12);
  // Each track's pairs and data land after everything written so far, so track t's data follows
  // all of track t-1's.
  for (size_t t = 0; t < entry.tracks.size(); ++t) WriteTrack(out, tableAt + t * 12, entry.tracks[t]);
}

}  // namespace

Bytes DamageRowBytes(const DamageRowSpec& row) {
  ByteWriter out;
  // Sixteen u16 fields (32 bytes) then eight floats (32 bytes) make the 64-byte row; signed values
  // are stored as their two's complement, so -1 becomes 0xFFFF.
  for (int16_t v : {row.damage, row.stunGain}) out.U16(static_cast<uint16_t>(v));
  out.U16(row.reactionType);
  for (int16_t v : {row.reactionScript, row.attackerStop, row.defenderStop, row.defenderShake, row.voiceCue,
                    row.soundCues[0], row.soundCues[1], row.effectGroups[0], row.effectGroups[1], row.comboScore,
                    row.superComboGain, row.juggleStart, row.reactionFrames}) {
    out.U16(static_cast<uint16_t>(v));
  }
  for (float v : row.arc) out.F32(v);
  for (float v : row.arcSecond) out.F32(v);
  return out.Take();
}

// The damage table after the entries: s32 offsets, then 12 rows of 64 bytes per set. Its offset
// goes at byte 20 of the block.
static void WriteDamageSets(ByteWriter& out, const std::vector<DamageSetSpec>& sets) {
  if (sets.empty()) return;
  out.Align(4);
  const size_t tableAt = out.Size();
  // The header word at 20 is patched only here, so it stays 0 when there are no sets.
  out.PatchU32(20, static_cast<uint32_t>(tableAt));
  out.Zeros(sets.size() * 4);
  for (size_t i = 0; i < sets.size(); ++i) {
    out.PatchU32(tableAt + i * 4, static_cast<uint32_t>(out.Size()));
    // A set with fewer than 12 rows is padded with default rows, and rows past the twelfth are
    // dropped.
    for (size_t r = 0; r < 12; ++r) out.Append(DamageRowBytes(r < sets[i].size() ? sets[i][r] : DamageRowSpec{}));
  }
}

Bytes WriteActionScript(const ScriptBlockSpec& spec) {
  ByteWriter out;
  out.Zeros(24);  // 16 bytes the player reads, then a word and the damage table's offset
  out.PatchU16(8, static_cast<uint16_t>(spec.entries.size()));
  if (!spec.sizeTable.empty()) {
    // The size table directly follows the 24-byte header, so byte 6 always receives 24 when a
    // table is present.
    out.PatchU16(6, static_cast<uint16_t>(out.Size()));
    for (float value : spec.sizeTable) out.F32(value);
  }
  out.Align(4);
  const size_t tableAt = out.Size();
  out.PatchU32(12, static_cast<uint32_t>(tableAt));
  out.Zeros(spec.entries.size() * 4);
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    // An absent entry keeps 0 in its slot of the offset table.
    if (!spec.entries[i].present) continue;
    out.Align(4);
    out.PatchU32(tableAt + i * 4, static_cast<uint32_t>(out.Size()));
    WriteEntry(out, spec.entries[i]);
  }
  WriteDamageSets(out, spec.damageSets);
  out.Align(16);
  return out.Take();
}

Bytes ConditionElement(uint16_t kind, uint16_t argument, int16_t entry, int16_t frame) {
  ByteWriter out;
  out.U16(kind);
  out.U16(argument);
  out.U16(static_cast<uint16_t>(entry));
  out.U16(static_cast<uint16_t>(frame));
  return out.Take();
}

Bytes MotionElement(uint16_t motion, uint8_t layer, uint8_t flags, int16_t first, int16_t end) {
  ByteWriter out;
  out.U16(motion);
  out.U8(layer);
  out.U8(flags);
  out.U16(static_cast<uint16_t>(first));
  out.U16(static_cast<uint16_t>(end));
  return out.Take();
}

Bytes BlendElement(int16_t kind, uint16_t id, const float rates[6]) {
  ByteWriter out;
  out.U16(static_cast<uint16_t>(kind));
  out.U16(id);
  for (int i = 0; i < 6; ++i) out.F32(rates[i]);
  return out.Take();
}

Bytes FlagElement(uint32_t bits) {
  ByteWriter out;
  out.U32(bits);
  return out.Take();
}

Bytes SpeedElement(float speed) {
  ByteWriter out;
  out.F32(speed);
  return out.Take();
}

Bytes MovementElement(float vx, float vy, uint32_t mode, float ax, float ay) {
  ByteWriter out;
  out.F32(vx);
  out.F32(vy);
  out.F32(0.0f);
  out.U32(mode);
  out.F32(ax);
  out.F32(ay);
  out.F32(0.0f);
  out.F32(0.0f);
  return out.Take();
}

Bytes CommandElement(uint16_t kind, uint16_t argument, int32_t value) {
  ByteWriter out;
  out.U16(kind);
  out.U16(argument);
  out.U32(static_cast<uint32_t>(value));
  out.Zeros(24);
  return out.Take();
}

Bytes BoxElement(const BoxElementSpec& box) {
  ByteWriter out;
  out.F32(box.offsetX);
  out.F32(box.offsetY);
  out.F32(box.offsetZ);
  out.F32(box.halfWidth);
  out.F32(box.halfLength);
  out.Append(box.hitData, 5);
  out.U8(static_cast<uint8_t>(box.enableBit));
  out.U8(box.pool);
  out.U8(box.hitLevel);
  out.U8(box.flags);
  out.U8(box.hitLimit);
  out.U8(static_cast<uint8_t>(box.pointA));
  out.U8(static_cast<uint8_t>(box.pointB));
  out.Append(box.passData, 12);
  // The record is 44 bytes (20 of floats, 5 of hit data, 7 single bytes, 12 of pass data), so
  // bytes 40 to 43 are the last four of passData, which the damage-set index replaces.
  if (box.damageSet >= 0) out.PatchU32(40, static_cast<uint32_t>(box.damageSet));
  return out.Take();
}

}  // namespace datagen
