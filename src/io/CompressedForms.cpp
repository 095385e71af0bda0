/*
 * Recognizes the two compressed forms by their leading bytes and measures a gzip header by walking
 * its optional fields in RFC 1952 order (extra, name, comment, header CRC), giving 0 when a field
 * would run past the data. Little-endian words are read and written byte by byte, so alignment and
 * host byte order do not matter.
 */
#include "io/CompressedForms.h"

#include <cstring>

namespace {

constexpr uint8_t kGzipFlagHeaderCrc = 0x02;
constexpr uint8_t kGzipFlagExtra = 0x04;
constexpr uint8_t kGzipFlagName = 0x08;
constexpr uint8_t kGzipFlagComment = 0x10;

// Moves past a zero-terminated field; false when the terminator is not inside the data.
bool SkipText(const uint8_t* data, size_t size, size_t* at) {
  if (*at >= size) return false;
  const void* end = std::memchr(data + *at, 0, size - *at);
  if (end == nullptr) return false;
  *at = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
  return true;
}

}  // namespace

bool IsEmzData(const uint8_t* data, size_t size) {
  return size >= 4 && std::memcmp(data, "#EMZ", 4) == 0;
}

bool IsGzipData(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 0x08;
}

uint32_t GzipHeaderSize(const uint8_t* data, size_t size) {
  if (size < kGzipFixedHeaderSize || !IsGzipData(data, size)) return 0;
  const uint8_t flags = data[3];
  size_t at = kGzipFixedHeaderSize;
  if (flags & kGzipFlagExtra) {
    if (at + 2 > size) return 0;
    // The extra field is a 2-byte little-endian length followed by that many bytes; with bytes 05
    // 00 at offset 10, at moves to 10 + 2 + 5 = 17, and only the final at > size test checks that
    // jump.
    at += 2 + (data[at] | data[at + 1] << 8);
  }
  if ((flags & kGzipFlagName) && !SkipText(data, size, &at)) return 0;
  if ((flags & kGzipFlagComment) && !SkipText(data, size, &at)) return 0;
  if (flags & kGzipFlagHeaderCrc) at += 2;
  if (at > size) return 0;
  return static_cast<uint32_t>(at);
}

uint32_t LoadLittleU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void StoreLittleU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
