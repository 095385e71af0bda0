/*
 * Builds wider values from single bytes, lowest byte first, so the buffer is little-endian on any
 * host; floats go as their raw bit patterns. The Patch methods overwrite bytes already written at
 * a known position without growing the buffer, and ReadU16/ReadU32 decode the same byte order.
 */
#include "tools/datagen/ByteWriter.h"

#include <cstring>

namespace datagen {

// For example 0x1234 is written as 0x34 then 0x12.
void ByteWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value));
  U16(static_cast<uint16_t>(value >> 16));
}

void ByteWriter::F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  U32(bits);
}

void ByteWriter::Append(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
}

void ByteWriter::CString(const std::string& text) {
  Append(text.data(), text.size());
  U8(0);
}

void ByteWriter::FixedString(const std::string& text, size_t width) {
  // A longer text is cut with no NUL left: "ABCDE" at width 4 gives "ABCD"; a shorter one is
  // padded to the width.
  const size_t used = text.size() < width ? text.size() : width;
  Append(text.data(), used);
  Zeros(width - used);
}

// Writes nothing when the size is already a multiple.
void ByteWriter::Align(size_t alignment) {
  while (bytes_.size() % alignment != 0) U8(0);
}

void ByteWriter::PatchU16(size_t at, uint16_t value) {
  // Position at + 1 must already be written: patching never grows the buffer.
  bytes_[at] = static_cast<uint8_t>(value);
  bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
}

void ByteWriter::PatchU32(size_t at, uint32_t value) {
  PatchU16(at, static_cast<uint16_t>(value));
  PatchU16(at + 2, static_cast<uint16_t>(value >> 16));
}

void ByteWriter::PatchF32(size_t at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  PatchU32(at, bits);
}

uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(ReadU16(at)) | static_cast<uint32_t>(ReadU16(at + 2)) << 16;
}

}  // namespace datagen
