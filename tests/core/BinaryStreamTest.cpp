/*
 * Tests for BinaryStream, a cursor over a caller's buffer that writes or reads depending on its
 * mode. Integers round trip little-endian with no padding, and byte blocks and UTF-16 strings
 * carry a four-byte length word and are read back as pointers into the buffer itself. Each call
 * returns 1 on success and 0 on failure. A failed call leaves the caller's output and the
 * unwritten bytes alone, but block and string calls may already have moved past their length word.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/BinaryStream.h"

namespace {

// Fill byte for the buffers, so a test can show that a failing call wrote nothing.
constexpr uint8_t kUntouched = 0xEE;

}  // namespace

TEST(BinaryStream, IntegersRoundTripLittleEndianWithoutPadding) {
  // 1 + 2 + 4 + 8 = 15 bytes, so a final position of 15 proves no padding between fields.
  uint8_t buffer[15];
  BinaryStream writer(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  ASSERT_EQ(writer.WriteInt8(-2), 1);
  ASSERT_EQ(writer.WriteInt16(0x1234), 1);
  ASSERT_EQ(writer.WriteInt32(0x0A0B0C0D), 1);
  ASSERT_EQ(writer.WriteInt64(-0x0102030405060708LL), 1);
  EXPECT_EQ(writer.GetPosition(), 15);
  // -2 as one byte is 0xFE; 0x1234 is stored low byte first as 34 12.
  EXPECT_EQ(buffer[0], 0xFE);
  EXPECT_EQ(buffer[1], 0x34);
  EXPECT_EQ(buffer[2], 0x12);
  // The int32 starts at offset 3 right after the int16: 0x0D at 3 through 0x0A at 6.
  EXPECT_EQ(buffer[3], 0x0D);
  EXPECT_EQ(buffer[6], 0x0A);

  BinaryStream reader(buffer, sizeof(buffer), BinaryStreamMode::kRead);
  int8_t i8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  ASSERT_EQ(reader.ReadInt8(i8), 1);
  ASSERT_EQ(reader.ReadInt16(i16), 1);
  ASSERT_EQ(reader.ReadInt32(i32), 1);
  ASSERT_EQ(reader.ReadInt64(i64), 1);
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(i16, 0x1234);
  EXPECT_EQ(i32, 0x0A0B0C0D);
  EXPECT_EQ(i64, -0x0102030405060708LL);
  uint8_t byte = 0;
  // All 15 bytes are consumed, so even a one-byte read fails.
  EXPECT_EQ(reader.ReadByte(byte), 0);
}

TEST(BinaryStream, ReadPastTheEndFailsAndLeavesCursorAndOutput) {
  uint8_t buffer[4] = {1, 0, 0, 0};
  BinaryStream reader(buffer, 4, BinaryStreamMode::kRead);
  int32_t value = 0;
  ASSERT_EQ(reader.ReadInt32(value), 1);
  EXPECT_EQ(value, 1);
  value = 77;
  // The cursor is at the end, so the read fails and the preset 77 survives.
  EXPECT_EQ(reader.ReadInt32(value), 0);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(reader.GetCursor(), buffer + 4);

  // Three bytes cannot hold an int64: the read fails without moving from position 0.
  BinaryStream shortReader(buffer, 3, BinaryStreamMode::kRead);
  int64_t wide = 5;
  EXPECT_EQ(shortReader.ReadInt64(wide), 0);
  EXPECT_EQ(wide, 5);
  EXPECT_EQ(shortReader.GetPosition(), 0);
}

TEST(BinaryStream, WrongModeOrMissingBufferChangesNothing) {
  uint8_t buffer[8];
  std::memset(buffer, kUntouched, sizeof(buffer));
  BinaryStream reader(buffer, 8, BinaryStreamMode::kRead);
  EXPECT_EQ(reader.WriteInt32(1), 0);
  EXPECT_EQ(reader.WriteBytes8("abcdefgh"), 0);
  EXPECT_EQ(reader.GetPosition(), 0);
  for (uint8_t b : buffer) EXPECT_EQ(b, kUntouched);

  BinaryStream writer(buffer, 8, BinaryStreamMode::kWrite);
  int32_t value = 3;
  EXPECT_EQ(writer.ReadInt32(value), 0);
  EXPECT_EQ(value, 3);

  BinaryStream none(buffer, 8, BinaryStreamMode::kNone);
  EXPECT_EQ(none.WriteInt8(1), 0);
  BinaryStream unset;
  // The cast only fits the signature; the stream has no buffer, so nothing is written.
  EXPECT_EQ(unset.ReadInt8(reinterpret_cast<int8_t&>(value)), 0);
  // A negative size makes every write fail.
  BinaryStream negative(buffer, -4, BinaryStreamMode::kWrite);
  EXPECT_EQ(negative.WriteInt8(1), 0);
  for (uint8_t b : buffer) EXPECT_EQ(b, kUntouched);
}

TEST(BinaryStream, ByteBlockWriterStopsAfterTheLengthWhenThePayloadDoesNotFit) {
  uint8_t buffer[20];
  std::memset(buffer, kUntouched, sizeof(buffer));
  BinaryStream writer(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  ASSERT_EQ(writer.WriteInt32(0), 1);
  ASSERT_EQ(writer.WriteInt16(0), 1);
  // 4 + 2 + 4 = 10 of 20 bytes are used.
  ASSERT_EQ(writer.WriteInt32(0), 1);  // 10 bytes left
  const uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The block needs 4 + 16 = 20 bytes but 10 remain: the length word is written (position 14), the
  // payload is not, and the call returns 0.
  EXPECT_EQ(writer.WriteBytes16(payload), 0);
  EXPECT_EQ(writer.GetPosition(), 14);
  int32_t length;
  std::memcpy(&length, buffer + 10, 4);
  EXPECT_EQ(length, 16);
  for (int i = 14; i < 20; ++i) EXPECT_EQ(buffer[i], kUntouched);

  // A null payload fails before any length word is written.
  EXPECT_EQ(writer.WriteBytes8(nullptr), 0);
  EXPECT_EQ(writer.GetPosition(), 14);
}

TEST(BinaryStream, ByteBlocksReadAsPointersIntoTheBuffer) {
  uint8_t buffer[64];
  BinaryStream writer(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  ASSERT_EQ(writer.WriteBytes8("ABCDEFGH"), 1);
  ASSERT_EQ(writer.WriteBytes16("0123456789abcdef"), 1);
  // 4 + 8 for the first block and 4 + 16 for the second give 32.
  EXPECT_EQ(writer.GetPosition(), 32);

  BinaryStream reader(buffer, 32, BinaryStreamMode::kRead);
  int32_t n = 0;
  const uint8_t* data = nullptr;
  ASSERT_EQ(reader.ReadBytes(n, data), 1);
  EXPECT_EQ(n, 8);
  // The data pointer lies inside the buffer, just past the length word.
  EXPECT_EQ(data, buffer + 4);
  ASSERT_EQ(reader.ReadBytes(n, data), 1);
  EXPECT_EQ(n, 16);
  EXPECT_EQ(std::memcmp(data, "0123456789abcdef", 16), 0);
}

TEST(BinaryStream, LengthWordsThatLeaveTheBufferFailInside) {
  struct Case {
    int32_t length;
    int32_t size;
  };
  // Past the end, negative, and sizes whose byte count would overflow 32 bits.
  const Case cases[] = {{5, 8}, {-1, 64}, {-0x7FFFFFFF, 64}, {0x7FFFFFFF, 64}, {0x40000000, 64}};
  for (const Case& c : cases) {
    uint8_t buffer[64] = {};
    std::memcpy(buffer, &c.length, 4);
    BinaryStream reader(buffer, c.size, BinaryStreamMode::kRead);
    int32_t n = 0;
    const uint8_t* data = nullptr;
    EXPECT_EQ(reader.ReadBytes(n, data), 0) << c.length;
    // The length word is still handed out even though the block is rejected.
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(reader.GetPosition(), 4);

    BinaryStream wideReader(buffer, c.size, BinaryStreamMode::kRead);
    const char16_t* text = nullptr;
    EXPECT_EQ(wideReader.ReadWideString(n, text), 0) << c.length;
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(wideReader.GetPosition(), 4);
  }
}

TEST(BinaryStream, WideStringsAreUtf16WithACount) {
  uint8_t buffer[32];
  std::memset(buffer, kUntouched, sizeof(buffer));
  BinaryStream writer(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  const char16_t name[] = u"Ｎ€A";
  ASSERT_EQ(writer.WriteWideString(3, name), 1);
  // Three UTF-16 units take 6 bytes after the 4-byte length word.
  EXPECT_EQ(writer.GetPosition(), 10);
  EXPECT_EQ(buffer[4], 0x2E);  // U+FF2E, low byte first
  EXPECT_EQ(buffer[5], 0xFF);

  // A null text or a negative count fails before writing, so byte 10 stays untouched.
  EXPECT_EQ(writer.WriteWideString(2, nullptr), 0);
  EXPECT_EQ(writer.WriteWideString(-1, name), 0);
  EXPECT_EQ(writer.GetPosition(), 10);
  EXPECT_EQ(buffer[10], kUntouched);

  BinaryStream reader(buffer, 10, BinaryStreamMode::kRead);
  int32_t n = 0;
  const char16_t* text = nullptr;
  ASSERT_EQ(reader.ReadWideString(n, text), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(text), buffer + 4);
  char16_t copy[3];
  std::memcpy(copy, text, sizeof(copy));
  EXPECT_EQ(std::u16string(copy, 3), u"Ｎ€A");

  // The reader hands out the buffer itself: later changes show through.
  buffer[8] = 'B';
  std::memcpy(copy, text, sizeof(copy));
  EXPECT_EQ(copy[2], u'B');
}

TEST(BinaryStream, WideStringPayloadTooLongForTheWriter) {
  uint8_t buffer[9];
  BinaryStream writer(buffer, sizeof(buffer), BinaryStreamMode::kWrite);
  // 4 + 6 = 10 bytes exceed 9: only the length word goes in, leaving position 4.
  EXPECT_EQ(writer.WriteWideString(3, u"abc"), 0);
  EXPECT_EQ(writer.GetPosition(), 4);
}
