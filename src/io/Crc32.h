#pragma once
// CRC-32 of the "#EMZ" and gzip forms, the same value as zlib's crc32 (initial value 0). On
// processors with carry-less multiplication the bulk of the data is folded 64 bytes at a time,
// several times faster than zlib's table code; that keeps the checked decompression close to the
// speed of plain inflate.
#include <cstddef>
#include <cstdint>

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
