#pragma once
// Bounded reader or writer over a buffer the caller owns. Every access names its size and fails
// with 0, touching neither the buffer nor the outputs, when it would leave the buffer or does not
// match the stream's mode; a caller can serialise a record field by field and check the overall
// result. Integers are little-endian in their natural width; byte blocks and UTF-16 strings carry
// an i32 length in front, and readers hand back pointers into the buffer instead of copies.
#include <cstdint>

enum class BinaryStreamMode : int32_t { kNone = 0, kRead = 1, kWrite = 2 };

class BinaryStream {
 public:
  BinaryStream() = default;
  BinaryStream(void* buffer, int32_t size, BinaryStreamMode mode) { Setup(buffer, size, mode); }

  // Points the stream at a buffer; the cursor starts at its first byte.
  void Setup(void* buffer, int32_t size, BinaryStreamMode mode);

  // Each operation returns 1 on success (the cursor moves past the bytes) or 0.
  int ReadByte(uint8_t& out);
  int ReadInt8(int8_t& out);
  int ReadInt16(int16_t& out);
  int ReadInt32(int32_t& out);
  int ReadInt64(int64_t& out);
  int WriteInt8(int8_t value);
  int WriteInt16(int16_t value);
  int WriteInt32(int32_t value);
  int WriteInt64(int64_t value);

  // A length word of 8 (16), then 8 (16) bytes from source. Null source fails at once.
  int WriteBytes8(const void* source);
  int WriteBytes16(const void* source);
  // A length word n, then n bytes; data points at them inside the buffer.
  int ReadBytes(int32_t& n, const uint8_t*& data);
  // A count n, then n UTF-16 units (no terminator). Null text or a negative count fails at once.
  int WriteWideString(int32_t n, const char16_t* text);
  // A count n, then 2n bytes; text points at them inside the buffer. The buffer gives them no
  // alignment, so copy them out (memcpy) rather than indexing text directly.
  int ReadWideString(int32_t& n, const char16_t*& text);

  // For the length-prefixed operations: when the length word went through but the payload does
  // not fit (or a length read is negative), they return 0 with the cursor after the length word
  // and n already set. A caller that sees a failure abandons the stream.

  uint8_t* GetStart() const { return start_; }
  int32_t GetSize() const { return size_; }
  uint8_t* GetCursor() const { return start_ + position_; }
  int32_t GetPosition() const { return position_; }
  BinaryStreamMode GetMode() const { return mode_; }

 private:
  bool Fits(BinaryStreamMode mode, int64_t bytes) const;
  int Read(void* out, int32_t bytes);
  int Write(const void* source, int32_t bytes);
  int ReadPayload(int64_t bytes, const uint8_t*& data);

  uint8_t* start_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;  // the cursor, as an offset from start_
  BinaryStreamMode mode_ = BinaryStreamMode::kNone;
};
