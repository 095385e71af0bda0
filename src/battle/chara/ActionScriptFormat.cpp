/*
 * Checks a packed action-script block against its byte size, and reads its header and entry table.
 * ValidateScriptBlock walks from the header to the entry table, then to each entry with a non-zero
 * offset (ValidateEntry), its track table, and each track's range list and data array
 * (ValidateTrack). Every span is tested with Inside in 64-bit arithmetic. Fields are copied out
 * with memcpy, so packed or unaligned data is read byte by byte. GetScriptEntryCount and
 * GetScriptEntry check only for null and the entry index, so their reads stay in bounds only for a
 * block that ValidateScriptBlock accepted.
 */
#include "battle/chara/ActionScriptFormat.h"

#include <cstring>

#include "core/Result.h"

namespace {

// Indexed by the low byte of a track kind. ScriptElementSize returns 0 for any index outside this
// table.
constexpr int32_t kElementSizes[kTrackKindCount] = {8, 8, 28, 4, 4, 32, 8, 44, 8, 32, 32, 8, 16};

// True when [offset, offset + length) lies inside [0, size).
bool Inside(int64_t offset, int64_t length, int64_t size) {
  // The sum is taken in 64 bits, so an offset of 2147483640 plus a length of 16 gives 2147483656,
  // which exceeds every int32 size and is rejected instead of wrapping negative.
  return offset >= 0 && length >= 0 && offset + length <= size;
}

// ValidateEntry has already checked that the 12-byte track header lies inside the block. The range
// list and data offsets are measured from this track's own address.
bool ValidateTrack(const uint8_t* base, int64_t trackAt, int64_t size) {
  ScriptTrack track;
  std::memcpy(&track, base + trackAt, sizeof track);
  const int32_t element = ScriptElementSize(track.kind & 0xFF);
  // An empty track is never walked, so its offsets are not checked.
  if (track.rangeCount == 0) return true;
  if (!Inside(trackAt + track.rangeListOffset, int64_t{track.rangeCount} * 4, size)) return false;
  // Unknown kinds never dispatch; their data is not read.
  if (element == 0) return true;
  // One data element per range, each ScriptElementSize bytes long.
  return Inside(trackAt + track.dataOffset, int64_t{track.rangeCount} * element, size);
}

bool ValidateEntry(const uint8_t* base, int64_t entryAt, int64_t size) {
  if (!Inside(entryAt, sizeof(ScriptEntryHeader), size)) return false;
  ScriptEntryHeader entry;
  std::memcpy(&entry, base + entryAt, sizeof entry);
  if (entry.length < 0) return false;
  if (entry.trackCount == 0) return true;
  // Offset 0 means no table, which cannot hold a non-zero track count.
  if (entry.trackTableOffset == 0) return false;
  const int64_t tableAt = entryAt + entry.trackTableOffset;
  // The whole table is bounds-checked first, so ValidateTrack's memcpy of each track header stays
  // inside the block.
  if (!Inside(tableAt, int64_t{entry.trackCount} * sizeof(ScriptTrack), size)) return false;
  for (int32_t t = 0; t < entry.trackCount; ++t) {
    if (!ValidateTrack(base, tableAt + int64_t{t} * sizeof(ScriptTrack), size)) return false;
  }
  return true;
}

}  // namespace

int32_t ScriptElementSize(int32_t kind) {
  if (kind < 0 || kind >= kTrackKindCount) return 0;
  return kElementSizes[kind];
}

int32_t ValidateScriptBlock(const void* block, int32_t size) {
  // The size must hold the header before it is copied out.
  if (block == nullptr || size < static_cast<int32_t>(sizeof(ScriptBlockHeader))) return kErrBadData;
  const auto* base = static_cast<const uint8_t*>(block);
  ScriptBlockHeader header;
  std::memcpy(&header, base, sizeof header);
  // A block with no entries is rejected, so Play's fallback to entry 0 always has a slot in the
  // table.
  if (header.entryCount == 0) return kErrBadData;
  // entryTableOffset is signed; a negative value fails Inside's first test.
  if (!Inside(header.entryTableOffset, int64_t{header.entryCount} * 4, size)) return kErrBadData;
  for (int32_t i = 0; i < header.entryCount; ++i) {
    int32_t offset;
    std::memcpy(&offset, base + header.entryTableOffset + i * 4, 4);
    // Offset 0 marks an absent entry. It is skipped here, and GetScriptEntry returns null for it.
    if (offset == 0) continue;
    if (!ValidateEntry(base, offset, size)) return kErrBadData;
  }
  return kOk;
}

int32_t GetScriptEntryCount(const void* block) {
  if (block == nullptr) return 0;
  ScriptBlockHeader header;
  std::memcpy(&header, block, sizeof header);
  return header.entryCount;
}

const ScriptEntryHeader* GetScriptEntry(const void* block, int32_t n) {
  if (block == nullptr || n < 0 || n >= GetScriptEntryCount(block)) return nullptr;
  const auto* base = static_cast<const uint8_t*>(block);
  ScriptBlockHeader header;
  std::memcpy(&header, base, sizeof header);
  int32_t offset;
  std::memcpy(&offset, base + header.entryTableOffset + n * 4, 4);
  if (offset == 0) return nullptr;
  // The pointer aims into the caller's block and is valid only as long as that block is.
  return reinterpret_cast<const ScriptEntryHeader*>(base + offset);
}
