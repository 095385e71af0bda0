#pragma once
// Big-endian bytes appended one field at a time, for tables and archives that tests lay out by
// hand from the format description rather than through the sample-data writers.
#include <cstdint>
#include <cstddef>
#include <cstring>

#include "tools/datagen/ByteWriter.h"

struct HandBytes {
  datagen::Bytes bytes;
  HandBytes& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  HandBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
  HandBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v)); }
  HandBytes& U64(uint64_t v) { return U32(static_cast<uint32_t>(v >> 32)).U32(static_cast<uint32_t>(v)); }
  // Four characters without a terminator: a magic word.
  HandBytes& Tag(const char* four) {
    bytes.insert(bytes.end(), four, four + 4);
    return *this;
  }
  // A zero-terminated string.
  HandBytes& Text(const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    return *this;
  }
  HandBytes& Raw(const datagen::Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  HandBytes& PadTo(size_t size) {
    bytes.resize(size, 0);
    return *this;
  }
};
