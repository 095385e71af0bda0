#pragma once
// The two compressed forms of data files: the "#EMZ" container (a 16-byte header and a raw
// deflate stream) and gzip (RFC 1952).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct EmzHeader {
  uint8_t magic[4];     // "#EMZ"
  uint32_t crc;         // CRC-32 of the uncompressed data
  uint32_t size;        // uncompressed size
  uint32_t dataOffset;  // writers write 16; the memory codec reads its low byte
};
#pragma pack(pop)
static_assert(sizeof(EmzHeader) == 16);
static_assert(offsetof(EmzHeader, crc) == 4);
static_assert(offsetof(EmzHeader, size) == 8);
static_assert(offsetof(EmzHeader, dataOffset) == 12);

constexpr uint32_t kEmzHeaderSize = 16;
constexpr uint32_t kGzipFixedHeaderSize = 10;
constexpr uint32_t kGzipTrailerSize = 8;  // CRC-32 and ISIZE

// At least 4 bytes beginning with "#EMZ".
bool IsEmzData(const uint8_t* data, size_t size);
// At least 3 bytes beginning with 1F 8B 08 (gzip with deflate).
bool IsGzipData(const uint8_t* data, size_t size);

// The length of the gzip header at the start of `data` (fixed part and the optional extra, name,
// comment and header-CRC fields), or 0 when the header does not end inside `size` bytes.
uint32_t GzipHeaderSize(const uint8_t* data, size_t size);

uint32_t LoadLittleU32(const uint8_t* at);
void StoreLittleU32(uint8_t* at, uint32_t value);
