/*
 * Exercises nesys::CsvReader and CsvWriter on comma-separated lines of integers and quoted UTF-8
 * texts, and the helpers IsClosingQuote, Utf8ToWide and WideToUtf8. Each reader reads its fields
 * in order from one cursor, so every check depends on where the previous read left off.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/nesys/CsvCodec.h"

namespace {

using nesys::CsvReader;
using nesys::CsvWriter;

// The buffer starts zeroed, so the returned string ends at the first zero unit the reader leaves.
std::u16string ReadOneText(CsvReader& reader) {
  char16_t text[64] = {};
  EXPECT_EQ(reader.ReadText(text, 64), 1);
  return text;
}

// The empty field between the two commas still counts as a field and yields 0. After the text the
// line is spent, so the last ReadInt32 returns 0.
TEST(CsvCodec, AnEmptyMiddleFieldReadsAsZero) {
  const std::string line = "5,,\"ab\"";
  CsvReader reader(line.c_str(), static_cast<int32_t>(line.size()));
  int32_t a = -1;
  int32_t b = -1;
  ASSERT_EQ(reader.ReadInt32(&a), 1);
  ASSERT_EQ(reader.ReadInt32(&b), 1);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(ReadOneText(reader), u"ab");
  EXPECT_EQ(reader.ReadInt32(&a), 0);
}

TEST(CsvCodec, QuotedTextsKeepCommasAndUndoubleQuotes) {
  struct Case {
    std::string line;
    std::u16string text;
    int32_t after;  // the integer field that follows, read to check the cursor
  };
  // The cases cover a comma inside quotes, doubled quotes becoming one, an empty text, a run of
  // commas, a leading comma and a two-byte UTF-8 character that becomes one UTF-16 unit.
  const Case cases[] = {
      {"\"a,b\",7", u"a,b", 7},
      {"\"\"\"hi\"\"\",8", u"\"hi\"", 8},
      {"\"\",9", u"", 9},
      {"\"a,,b\",10", u"a,,b", 10},
      {"\",x\",11", u",x", 11},
      {"\"caf\xC3\xA9\",12", u"caf\u00E9", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CsvReader reader(c.line.c_str(), static_cast<int32_t>(c.line.size()));
    EXPECT_EQ(ReadOneText(reader), c.text);
    int32_t after = 0;
    ASSERT_EQ(reader.ReadInt32(&after), 1);
    EXPECT_EQ(after, c.after);
  }
}

// Unlike an empty middle field, an empty field at the start is skipped, so the first read gives
// 42.
TEST(CsvCodec, ALeadingEmptyFieldIsNotSeen) {
  const std::string line = ",42,43";
  CsvReader reader(line.c_str(), static_cast<int32_t>(line.size()));
  int32_t first = 0;
  ASSERT_EQ(reader.ReadInt32(&first), 1);
  EXPECT_EQ(first, 42);
}

TEST(CsvCodec, UnclosedTextFailsAndLeavesTheDestination) {
  const std::string line = "\"abc,def";
  CsvReader reader(line.c_str(), static_cast<int32_t>(line.size()));
  char16_t text[8] = u"keep";
  EXPECT_EQ(reader.ReadText(text, 8), 0);
  EXPECT_EQ(std::u16string(text), u"keep");
}

// Eight- and sixteen-bit reads keep the low bits: 300 gives 44 and 70000 gives 4464.
// Thirty-two-bit reads clamp to the type's limits, and ReadCount turns -5 into 2^32 - 5 =
// 4294967291.
TEST(CsvCodec, IntegersWrapToTheirWidthAndSaturateAt32Bits) {
  const std::string line = "300,70000,99999999999,-5,-99999999999";
  CsvReader reader(line.c_str(), static_cast<int32_t>(line.size()));
  int8_t small = 0;
  int16_t middle = 0;
  int32_t big = 0;
  uint32_t count = 0;
  int32_t low = 0;
  ASSERT_EQ(reader.ReadInt8(&small), 1);
  ASSERT_EQ(reader.ReadInt16(&middle), 1);
  ASSERT_EQ(reader.ReadInt32(&big), 1);
  ASSERT_EQ(reader.ReadCount(&count), 1);
  ASSERT_EQ(reader.ReadInt32(&low), 1);
  EXPECT_EQ(small, 44);       // 300 - 256
  EXPECT_EQ(middle, 4464);    // 70000 - 65536
  EXPECT_EQ(big, 2147483647);
  EXPECT_EQ(count, 4294967291u);
  EXPECT_EQ(low, -2147483647 - 1);
}

TEST(CsvCodec, WritingQuotesTextsAndDoublesInnerQuotes) {
  CsvWriter writer;
  writer.WriteInt8(-3);
  writer.WriteInt32(42);
  writer.WriteText("x\"y");
  EXPECT_EQ(std::string(writer.Text()), "-3,42,\"x\"\"y\"");
  CsvWriter wide;
  wide.WriteWideText(u"caf\u00E9");
  wide.WriteText("");
  EXPECT_EQ(std::string(wide.Text()), "\"caf\xC3\xA9\",\"\"");
}

// The second pointer marks the character to test, and quotes are counted back from it no further
// than the first. An odd run returns 1, an even run returns 0, and a non-quote returns 2.
TEST(CsvCodec, ClosingQuoteCountsTheRunOfQuotes) {
  const char text[] = "a\"\"\"";
  EXPECT_EQ(nesys::IsClosingQuote(text, text + 3), 1);  // odd run of three
  EXPECT_EQ(nesys::IsClosingQuote(text, text + 2), 0);  // even run of two
  EXPECT_EQ(nesys::IsClosingQuote(text + 1, text + 1), 1);
  EXPECT_EQ(nesys::IsClosingQuote(text + 1, text), 2);
  EXPECT_EQ(nesys::IsClosingQuote(text, text), 2);  // not a quote
}

// Utf8ToWide keeps room for a terminator, so capacity 4 holds 3 units, and an invalid byte becomes
// U+FFFD. WideToUtf8 with 5 bytes fits two two-byte characters and a terminator, never part of the
// third.
TEST(CsvCodec, ConversionsCutAtCapacityAndReplaceBadBytes) {
  char16_t wide[4] = {};
  EXPECT_EQ(nesys::Utf8ToWide("abcdef", 6, wide, 4), 3);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(nesys::Utf8ToWide("\xFF" "a", 2, wide, 4), 2);
  EXPECT_EQ(wide[0], 0xFFFD);
  char narrow[5] = {};
  EXPECT_EQ(nesys::WideToUtf8(u"\u00E9\u00E9\u00E9", narrow, 5), 4);  // two whole characters
}

}  // namespace
