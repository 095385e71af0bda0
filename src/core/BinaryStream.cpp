/*
 * A cursor-based reader and writer over a caller's buffer: every operation passes through Fits,
 * which checks the mode, a non-null start and the room left, before Read, Write or ReadPayload
 * copies bytes or hands out a pointer and moves the cursor. The length-prefixed forms move an i32
 * count first and then the payload, so a payload that fails leaves the cursor after the count.
 */
#include "core/BinaryStream.h"

#include <bit>
#include <cstring>

// Integers are copied as host bytes, so the assert fixes the stored format to little-endian.
static_assert(std::endian::native == std::endian::little,
              "stream integers are stored in host order, which must be little-endian");

void BinaryStream::Setup(void* buffer, int32_t size, BinaryStreamMode mode) {
  start_ = static_cast<uint8_t*>(buffer);
  size_ = size;
  position_ = 0;
  mode_ = mode;
}

bool BinaryStream::Fits(BinaryStreamMode mode, int64_t bytes) const {
  if (mode_ != mode || start_ == nullptr || bytes < 0) return false;
  // Compared in 64 bits so that a large count cannot overflow; size 10 at position 8 allows at
  // most 2 bytes.
  return static_cast<int64_t>(position_) <= static_cast<int64_t>(size_) - bytes;
}

int BinaryStream::Read(void* out, int32_t bytes) {
  if (!Fits(BinaryStreamMode::kRead, bytes)) return 0;
  std::memcpy(out, start_ + position_, static_cast<size_t>(bytes));
  position_ += bytes;
  return 1;
}

int BinaryStream::Write(const void* source, int32_t bytes) {
  if (!Fits(BinaryStreamMode::kWrite, bytes)) return 0;
  std::memcpy(start_ + position_, source, static_cast<size_t>(bytes));
  position_ += bytes;
  return 1;
}

int BinaryStream::ReadPayload(int64_t bytes, const uint8_t*& data) {
  if (!Fits(BinaryStreamMode::kRead, bytes)) return 0;
  data = start_ + position_;
  // Fits has already bounded bytes by size_ - position_, so the narrowing to 32 bits keeps the
  // value.
  position_ += static_cast<int32_t>(bytes);
  return 1;
}

int BinaryStream::ReadByte(uint8_t& out) { return Read(&out, 1); }
int BinaryStream::ReadInt8(int8_t& out) { return Read(&out, 1); }
int BinaryStream::ReadInt16(int16_t& out) { return Read(&out, 2); }
int BinaryStream::ReadInt32(int32_t& out) { return Read(&out, 4); }
int BinaryStream::ReadInt64(int64_t& out) { return Read(&out, 8); }
int BinaryStream::WriteInt8(int8_t value) { return Write(&value, 1); }
int BinaryStream::WriteInt16(int16_t value) { return Write(&value, 2); }
int BinaryStream::WriteInt32(int32_t value) { return Write(&value, 4); }
int BinaryStream::WriteInt64(int64_t value) { return Write(&value, 8); }

int BinaryStream::WriteBytes8(const void* source) {
  if (source == nullptr) return 0;
  if (!WriteInt32(8)) return 0;
  return Write(source, 8);
}

int BinaryStream::WriteBytes16(const void* source) {
  if (source == nullptr) return 0;
  if (!WriteInt32(16)) return 0;
  return Write(source, 16);
}

int BinaryStream::ReadBytes(int32_t& n, const uint8_t*& data) {
  int32_t length;
  if (!ReadInt32(length)) return 0;
  n = length;
  return ReadPayload(length, data);
}

int BinaryStream::WriteWideString(int32_t n, const char16_t* text) {
  if (text == nullptr || n < 0) return 0;
  if (!WriteInt32(n)) return 0;
  // The 2n bytes are checked in 64 bits first, so a count over 2^30 fails here before the 32-bit
  // product 2 * n is formed.
  if (!Fits(BinaryStreamMode::kWrite, 2 * static_cast<int64_t>(n))) return 0;
  return Write(text, 2 * n);
}

int BinaryStream::ReadWideString(int32_t& n, const char16_t*& text) {
  int32_t count;
  if (!ReadInt32(count)) return 0;
  n = count;
  const uint8_t* bytes;
  // Doubled in 64 bits; a negative count read from the buffer fails inside Fits.
  if (!ReadPayload(2 * static_cast<int64_t>(count), bytes)) return 0;
  text = reinterpret_cast<const char16_t*>(bytes);
  return 1;
}
