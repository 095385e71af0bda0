/*
 * Checks a "#EMM" block in place and then hands out its material records by table index. Open
 * verifies the header, the table and every record with its parameter records against the block
 * size before it stores any pointer. Record then needs only its index check.
 */
#include "graphics/material/MaterialFormat.h"

#include <cstring>

namespace {

// Reads little-endian byte by byte, independent of host order and alignment.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Adds in 64 bits, so an offset near 4 GiB cannot wrap past the size check.
bool Inside(uint64_t offset, uint64_t bytes, uint32_t size) { return offset + bytes <= size; }

}  // namespace

Result EmmView::Open(const void* block, uint32_t size) {
  // Cleared first, so a failed Open leaves an empty view.
  block_ = nullptr;
  table_ = nullptr;
  count_ = 0;
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (bytes == nullptr || size < kEmmShortHeader) return kErrBadData;
  if (std::memcmp(bytes, kEmmMagic, 4) != 0 || ReadU16(bytes + 4) != kEmmByteOrder) {
    return kErrBadData;
  }
  uint32_t tableOffset = kEmmShortHeader;
  // A header of any size other than 12 must have version 0 and gives the table offset at byte 12.
  if (ReadU16(bytes + 6) != kEmmShortHeader) {
    if (ReadU16(bytes + 8) != 0) return kErrFailure;
    if (size < sizeof(EmmHeader)) return kErrBadData;
    tableOffset = ReadU32(bytes + 12);
  }
  if (!Inside(tableOffset, sizeof(EmmTableHeader), size)) return kErrBadData;
  const uint8_t* table = bytes + tableOffset;
  const uint32_t count = ReadU16(table);
  if (!Inside(tableOffset + sizeof(EmmTableHeader), 4ull * count, size)) return kErrBadData;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = tableOffset + static_cast<uint64_t>(ReadU32(table + 4 + 4 * i));
    if (!Inside(record, sizeof(MaterialRecord), size)) return kErrBadData;
    // paramCount is at byte 64 of the record.
    const uint32_t params = ReadU16(bytes + record + 64);
    // For example, three parameter records need 120 bytes after the 68-byte record.
    if (!Inside(record + sizeof(MaterialRecord), 40ull * params, size)) return kErrBadData;
  }
  block_ = bytes;
  table_ = table;
  count_ = count;
  return kOk;
}

const MaterialRecord* EmmView::Record(uint32_t index) const {
  if (table_ == nullptr || index >= count_) return nullptr;
  return reinterpret_cast<const MaterialRecord*>(table_ + ReadU32(table_ + 4 + 4 * index));
}
