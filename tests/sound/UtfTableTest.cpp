#include <gtest/gtest.h>

#include <cstring>

#include "core/ByteOrder.h"
#include "sound/KitTestSupport.h"
#include "sound/UtfTable.h"
#include "tools/datagen/UtfWriter.h"

using datagen::Bytes;
using datagen::UtfStorage;
using datagen::UtfValue;
using datagen::UtfWriter;

namespace {

// A table with one per-row column of every value type and three rows.
Bytes EveryTypeTable() {
  UtfWriter table("Types");
  table.AddColumn("u8", datagen::kUtfU8);
  table.AddColumn("s8", datagen::kUtfS8);
  table.AddColumn("u16", datagen::kUtfU16);
  table.AddColumn("s16", datagen::kUtfS16);
  table.AddColumn("u32", datagen::kUtfU32);
  table.AddColumn("s32", datagen::kUtfS32);
  table.AddColumn("u64", datagen::kUtfU64);
  table.AddColumn("s64", datagen::kUtfS64);
  table.AddColumn("float", datagen::kUtfFloat);
  table.AddColumn("double", datagen::kUtfDouble);
  table.AddColumn("string", datagen::kUtfString);
  table.AddColumn("data", datagen::kUtfData);
  for (int r = 0; r < 3; ++r) {
    table.AddRow({UtfValue::Number(200 + r), UtfValue::Signed(-1), UtfValue::Number(60000 + r),
                  UtfValue::Signed(-2), UtfValue::Number(4000000000u + r), UtfValue::Signed(-3),
                  UtfValue::Number(0x123456789ABCDEF0ull + r), UtfValue::Signed(-4),
                  UtfValue::Float(1.5f + r), UtfValue::Double(2.25),
                  UtfValue::Text("row" + std::to_string(r)),
                  UtfValue::Blob(Bytes(static_cast<size_t>(r + 1), static_cast<uint8_t>(r)))});
  }
  return table.Build();
}

class UtfTableTest : public ::testing::Test {
 protected:
  UtfTable* Open(const Bytes& data) { return UtfTable::Open(heap_.get(), data.data(), data.size()); }

  KitMessages messages_;
  TestHeap heap_;
};

}  // namespace

// Written byte by byte: one named constant u32 column (flags 0x34, name "val", 500), row width
// 0 and 40 rows whose data start where the string pool does: no row stores anything.
TEST_F(UtfTableTest, ATableOfConstantColumnsOnlyHasRowsOfWidthZero) {
  const Bytes data = {
      '@', 'U', 'T', 'F', 0x00, 0x00, 0x00, 0x2C,              // block header: 44 bytes follow
      0x00, 0x00, 0x00, 0x21,                                  // row data at 33
      0x00, 0x00, 0x00, 0x21,                                  // string pool at 33
      0x00, 0x00, 0x00, 0x2C,                                  // data pool at 44
      0x00, 0x00, 0x00, 0x00,                                  // table name: pool offset 0
      0x00, 0x01, 0x00, 0x00,                                  // 1 column, row width 0
      0x00, 0x00, 0x00, 0x28,                                  // 40 rows
      0x34, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0xF4,    // the column
      'C', 'o', 'n', 's', 't', 's', 0, 'v', 'a', 'l', 0,       // string pool
  };
  ASSERT_EQ(data.size(), 52u);
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->GetTableName(), "Consts");
  EXPECT_EQ(table->GetRowCount(), 40u);
  EXPECT_EQ(table->FindColumn("val"), 0);
  EXPECT_EQ(table->GetU32(0, 0), 500u);
  EXPECT_EQ(table->GetU32(39, 0), 500u);
  UtfTable::Close(table);
}

TEST_F(UtfTableTest, ReadsEveryValueTypePerRow) {
  const Bytes data = EveryTypeTable();
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTableSize(), data.size());
  EXPECT_EQ(table->GetColumnCount(), 12);
  EXPECT_EQ(table->GetRowCount(), 3u);
  EXPECT_STREQ(table->GetTableName(), "Types");
  EXPECT_EQ(table->GetU8(1, 0), 201);
  // Signed cells are zero-extended from their stored size, then cut.
  EXPECT_EQ(table->GetU32(0, 1), 255u);
  EXPECT_EQ(table->GetU16(2, 2), 60002);
  EXPECT_EQ(table->GetU32(0, 3), 0xFFFEu);
  EXPECT_EQ(table->GetU32(1, 4), 4000000001u);
  EXPECT_EQ(table->GetU32(0, 5), 0xFFFFFFFDu);
  EXPECT_EQ(table->GetU8(0, 4), static_cast<uint8_t>(4000000000u));
  // 64-bit, float and string types give 0 through the narrow getters.
  EXPECT_EQ(table->GetU32(0, 6), 0u);
  EXPECT_EQ(table->GetU32(0, 8), 0u);
  EXPECT_EQ(table->GetU64(2, 6), 0x123456789ABCDEF2ull);
  EXPECT_EQ(table->GetU64(0, 7), static_cast<uint64_t>(-4));
  EXPECT_FLOAT_EQ(table->GetFloat(2, 8), 3.5f);
  UtfTable::Value value;
  ASSERT_EQ(table->GetValue(0, 9, &value), 1);
  double number;
  std::memcpy(&number, &value.raw, sizeof number);
  EXPECT_EQ(number, 2.25);
  EXPECT_STREQ(table->GetString(1, 10), "row1");
  ASSERT_EQ(table->GetValue(2, 11, &value), 1);
  EXPECT_EQ(value.type, UtfTable::kTypeData);
  ASSERT_EQ(value.dataSize, 3u);
  EXPECT_EQ(value.data[2], 2);
  // Rows beyond the row count read 0 without a constant.
  EXPECT_EQ(table->GetU32(3, 4), 0u);
  EXPECT_EQ(table->GetString(3, 10), nullptr);
  EXPECT_EQ(table->GetValue(3, 4, &value), 0);
  UtfTable::Close(table);
  EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
}

TEST_F(UtfTableTest, ConstantsNamelessAndAbsentColumns) {
  UtfWriter writer("Consts");
  writer.AddColumn("fixed", datagen::kUtfU16, UtfStorage::kConstant, UtfValue::Number(777));
  writer.AddColumn("label", datagen::kUtfString, UtfStorage::kConstant, UtfValue::Text("same"));
  writer.AddColumn("blob", datagen::kUtfData, UtfStorage::kConstant, UtfValue::Blob({9, 8, 7}));
  writer.AddColumn("absent", datagen::kUtfU32, UtfStorage::kNone);
  writer.AddColumn("", datagen::kUtfU8);
  writer.AddColumn("none", datagen::kUtfString);
  writer.AddRow({{}, {}, {}, {}, UtfValue::Number(5), UtfValue::NoText()});
  writer.AddRow({{}, {}, {}, {}, UtfValue::Number(6), UtfValue::Text("x")});
  const Bytes data = writer.Build();
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  for (uint32_t row : {0u, 1u, 7u}) {
    EXPECT_EQ(table->GetU32(row, 0), 777u) << row;
    EXPECT_STREQ(table->GetString(row, 1), "same") << row;
    EXPECT_EQ(table->GetU32(row, 3), 0u) << row;
  }
  UtfTable::Value value;
  ASSERT_EQ(table->GetValue(9, 2, &value), 1);
  ASSERT_EQ(value.dataSize, 3u);
  EXPECT_EQ(value.data[0], 9);
  EXPECT_EQ(table->GetValue(0, 3, &value), 0);
  EXPECT_EQ(table->GetU8(1, 4), 6);
  EXPECT_EQ(table->GetString(0, 5), nullptr);  // offset 0: no string
  EXPECT_STREQ(table->GetString(1, 5), "x");
  EXPECT_EQ(table->FindColumn("absent"), 3);
  EXPECT_EQ(table->FindColumn(""), -1);
  EXPECT_EQ(table->FindColumn("missing"), -1);
  // Column indexes outside the table read as absent.
  EXPECT_EQ(table->GetU32(0, 6), 0u);
  EXPECT_EQ(table->GetU32(0, -1), 0u);
  UtfTable::Close(table);
}

TEST_F(UtfTableTest, RefusesBadHeaders) {
  Bytes data = EveryTypeTable();
  Bytes wrongMagic = data;
  wrongMagic[0] = '#';
  EXPECT_EQ(Open(wrongMagic), nullptr);
  EXPECT_TRUE(messages_.Has("E06100301:Invalid IFF header (mismatched four_cc)."));
  messages_.Clear();
  EXPECT_EQ(UtfTable::Open(heap_.get(), data.data(), data.size() - 1), nullptr);
  EXPECT_TRUE(messages_.Has("E06100301:Size error."));
  EXPECT_EQ(UtfTable::Open(heap_.get(), data.data(), 6), nullptr);
  EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
}

TEST_F(UtfTableTest, RefusesOffsetsOutsideTheTable) {
  const Bytes good = EveryTypeTable();
  const uint32_t tableSize = ReadBe32(good.data() + 4);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  };
  const Case cases[] = {
      {"row data offset", 8 + 2, 0xFFFF, 2},
      {"string pool", 8 + 4, tableSize + 1, 4},
      {"data pool", 8 + 8, tableSize + 1, 4},
      {"row count", 8 + 20, 100000, 4},
      {"row width", 8 + 18, 1, 2},  // narrower than the per-row columns
      {"column count", 8 + 16, 5000, 2},
      {"table size below its header", 4, 10, 4},
  };
  for (const Case& c : cases) {
    Bytes data = good;
    for (int b = 0; b < c.width; ++b) {
      data[c.at + b] = static_cast<uint8_t>(c.value >> (8 * (c.width - 1 - b)));
    }
    messages_.Clear();
    EXPECT_EQ(Open(data), nullptr) << c.what;
    EXPECT_TRUE(messages_.Has("E06100301:Size error.")) << c.what;
  }
  EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
}

TEST_F(UtfTableTest, CellsPointingOutsideThePoolsReadAsAbsent) {
  UtfWriter writer("T");
  writer.AddColumn("s", datagen::kUtfString);
  writer.AddColumn("d", datagen::kUtfData);
  writer.AddRow({UtfValue::Text("abc"), UtfValue::Blob({1, 2, 3, 4})});
  Bytes data = writer.Build();
  const uint32_t rowData = 8 + ReadBe16(data.data() + 10);
  // String offset far beyond the pool; blob size beyond the data pool.
  data[rowData] = 0x7F;
  data[rowData + 4 + 4] = 0x7F;
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetString(0, 0), nullptr);
  UtfTable::Value value;
  ASSERT_EQ(table->GetValue(0, 1, &value), 1);
  EXPECT_EQ(value.data, nullptr);
  EXPECT_EQ(value.dataSize, 0u);
  UtfTable::Close(table);

  // A string that runs to the end of the table without its terminator.
  UtfWriter strings("S");
  strings.AddColumn("s", datagen::kUtfString);
  strings.AddRow({UtfValue::Text("last")});
  Bytes open = strings.Build();
  const size_t text = std::string(open.begin(), open.end()).find("last");
  ASSERT_NE(text, std::string::npos);
  for (size_t i = text; i < open.size(); ++i) open[i] = 'x';
  table = Open(open);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetString(0, 0), nullptr);
  UtfTable::Close(table);
}

TEST_F(UtfTableTest, FindsRowsLinearlyAndThroughAnIndex) {
  UtfWriter writer("Names");
  writer.AddColumn("name", datagen::kUtfString);
  writer.AddColumn("id", datagen::kUtfU32);
  writer.AddColumn("small", datagen::kUtfU16);
  const char* names[] = {"kick", "Snare", "hat", "\xC3\xA9t\xC3\xA9", "bass", "clap"};
  for (uint32_t i = 0; i < 6; ++i) {
    writer.AddRow({UtfValue::Text(names[i]), UtfValue::Number(100 + i), UtfValue::Number(i)});
  }
  const Bytes data = writer.Build();
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  // Linear: the row count when nothing matches.
  EXPECT_EQ(table->FindRowByString(0, "hat"), 2);
  EXPECT_EQ(table->FindRowByString(0, "snare"), 6);
  EXPECT_EQ(table->FindRowByU32(1, 104), 4);
  EXPECT_EQ(table->FindRowByU32(1, 7), 6);
  // Only per-row string columns and 32-bit unsigned columns can be searched.
  EXPECT_EQ(table->FindRowByString(1, "hat"), -1);
  EXPECT_EQ(table->FindRowByU32(2, 3), -1);
  EXPECT_EQ(table->FindRowByU32(0, 3), -1);

  ASSERT_EQ(table->BuildIndex(0, 0), 1);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(table->FindRowByString(0, names[i]), static_cast<int32_t>(i));
  EXPECT_EQ(table->FindRowByString(0, "snare"), -1);
  EXPECT_EQ(table->FindRowByString(0, "zzz"), -1);
  EXPECT_EQ(table->FindRowByString(0, ""), -1);

  EXPECT_EQ(table->BuildIndex(0, 0), 0);
  EXPECT_TRUE(messages_.Has("E08012802:Not Empty Index Table"));
  EXPECT_EQ(table->BuildIndex(4, 0), 0);
  EXPECT_TRUE(messages_.Has("E08012801:Invalid table no"));
  EXPECT_EQ(table->BuildIndex(1, 9), 0);
  EXPECT_TRUE(messages_.Has("E08012803:Internal Error"));
  ASSERT_EQ(table->BuildIndex(3, 1), 1);  // a numeric index is allowed
  UtfTable::Close(table);
  EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
}

TEST_F(UtfTableTest, IndexOfAnEmptyTableFindsNothing) {
  UtfWriter writer("Empty");
  writer.AddColumn("name", datagen::kUtfString);
  const Bytes data = writer.Build();
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindRowByString(0, "x"), 0);
  ASSERT_EQ(table->BuildIndex(0, 0), 1);
  EXPECT_EQ(table->FindRowByString(0, "x"), -1);
  UtfTable::Close(table);
}

TEST_F(UtfTableTest, ReadsATableNestedInABlob) {
  UtfWriter inner("Inner");
  inner.AddColumn("v", datagen::kUtfU32);
  inner.AddRow({UtfValue::Number(42)});
  UtfWriter outer("Outer");
  outer.AddColumn("t", datagen::kUtfData);
  outer.AddRow({UtfValue::Blob(inner.Build())});
  const Bytes data = outer.Build();
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  UtfTable::Value value;
  ASSERT_EQ(table->GetValue(0, 0, &value), 1);
  UtfTable* nested = UtfTable::Open(heap_.get(), value.data, value.dataSize);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetU32(0, 0), 42u);
  UtfTable::Close(nested);
  UtfTable::Close(table);
}

// The smallest useful table, 40 bytes written by hand: one unnamed per-row unsigned 32-bit column
// and one row holding 42; the string pool holds only the table name "T".
TEST_F(UtfTableTest, HandWrittenFortyByteTable) {
  const Bytes data = {
      '@', 'U', 'T', 'F', 0x00, 0x00, 0x00, 0x20,  // magic, 32 bytes follow
      0x00, 0x01, 0x00, 0x19,                      // not read; rows at 25
      0x00, 0x00, 0x00, 0x1D,                      // string pool at 29
      0x00, 0x00, 0x00, 0x20,                      // data pool at 32 (empty)
      0x00, 0x00, 0x00, 0x01,                      // table name at pool offset 1
      0x00, 0x01, 0x00, 0x04,                      // 1 column, rows of 4 bytes
      0x00, 0x00, 0x00, 0x01,                      // 1 row
      0x44,                                        // per-row unsigned 32-bit, no name
      0x00, 0x00, 0x00, 0x2A,                      // row 0: 42
      0x00, 'T', 0x00};                            // string pool
  ASSERT_EQ(data.size(), 40u);
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTableSize(), 40u);
  EXPECT_STREQ(table->GetTableName(), "T");
  EXPECT_EQ(table->GetColumnCount(), 1);
  EXPECT_EQ(table->GetRowCount(), 1u);
  EXPECT_EQ(table->GetU32(0, 0), 42u);
  EXPECT_EQ(table->GetU8(0, 0), 42);
  EXPECT_EQ(table->FindRowByU32(0, 42), 0);
  EXPECT_EQ(table->FindRowByU32(0, 41), 1);  // not found: the row count
  EXPECT_EQ(table->FindRowByString(0, "T"), -1);
  UtfTable::Close(table);
  EXPECT_EQ(UtfTable::Open(heap_.get(), data.data(), 39), nullptr);
  EXPECT_TRUE(messages_.Has("E06100301:Size error."));
}

// A table written by hand with every kind of column descriptor: a named per-row string, an
// unnamed per-row 16-bit column, a named constant, a named per-row signed byte, a named per-row
// blob and a named column with no value. Rows are 15 bytes: string at 0, 16-bit at 4, byte at 6,
// blob at 7.
TEST_F(UtfTableTest, HandWrittenTableWithEveryKindOfColumn) {
  const Bytes data = {
      '@', 'U', 'T', 'F', 0x00, 0x00, 0x00, 0x79,  // 121 bytes follow
      // Table header.
      0x00, 0x01, 0x00, 0x36,  // rows at 54
      0x00, 0x00, 0x00, 0x54,  // string pool at 84
      0x00, 0x00, 0x00, 0x75,  // data pool at 117
      0x00, 0x00, 0x00, 0x01,  // table name "Tbl"
      0x00, 0x06, 0x00, 0x0F,  // 6 columns, rows of 15 bytes
      0x00, 0x00, 0x00, 0x02,  // 2 rows
      // Columns.
      0x5A, 0x00, 0x00, 0x00, 0x05,                          // "name": per-row string
      0x42,                                                  // unnamed per-row u16
      0x34, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x23, 0x45,  // "cst": constant u32 0x12345
      0x51, 0x00, 0x00, 0x00, 0x0E,                          // "sb": per-row s8
      0x5B, 0x00, 0x00, 0x00, 0x11,                          // "blob": per-row data
      0x10, 0x00, 0x00, 0x00, 0x16,                          // "tag": no value
      // Row 0: "Bob", 0xBEEF, -1, data [0, 3).
      0x00, 0x00, 0x00, 0x1A, 0xBE, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
      // Row 1: "Al", 0x0102, 127, data [3, 4).
      0x00, 0x00, 0x00, 0x1E, 0x01, 0x02, 0x7F, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,
      // String pool.
      0x00, 'T', 'b', 'l', 0x00, 'n', 'a', 'm', 'e', 0x00, 'c', 's', 't', 0x00, 's', 'b', 0x00,
      'b', 'l', 'o', 'b', 0x00, 't', 'a', 'g', 0x00, 'B', 'o', 'b', 0x00, 'A', 'l', 0x00,
      // Data pool.
      0x01, 0x02, 0x03, 0x09};
  ASSERT_EQ(data.size(), 129u);
  UtfTable* table = Open(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTableSize(), 129u);
  EXPECT_STREQ(table->GetTableName(), "Tbl");
  EXPECT_EQ(table->GetColumnCount(), 6);
  EXPECT_EQ(table->GetRowCount(), 2u);

  struct Named {
    const char* name;
    int32_t column;
  };
  for (const Named& n : {Named{"name", 0}, Named{"cst", 2}, Named{"sb", 3}, Named{"blob", 4},
                         Named{"tag", 5}, Named{"Name", -1}, Named{"Tbl", -1}}) {
    EXPECT_EQ(table->FindColumn(n.name), n.column) << n.name;
  }
  EXPECT_STREQ(table->GetString(0, 0), "Bob");
  EXPECT_STREQ(table->GetString(1, 0), "Al");
  EXPECT_EQ(table->GetU16(0, 1), 0xBEEF);
  EXPECT_EQ(table->GetU32(1, 1), 0x0102u);
  for (uint32_t row : {0u, 1u, 5u}) EXPECT_EQ(table->GetU32(row, 2), 0x12345u) << row;
  EXPECT_EQ(table->GetU32(0, 3), 255u);
  EXPECT_EQ(table->GetU8(1, 3), 127);
  EXPECT_EQ(table->GetU32(0, 5), 0u);
  EXPECT_EQ(table->GetU32(1, 5), 0u);

  UtfTable::Value value;
  ASSERT_EQ(table->GetValue(0, 4, &value), 1);
  EXPECT_EQ(value.type, UtfTable::kTypeData);
  ASSERT_EQ(value.dataSize, 3u);
  EXPECT_EQ(Bytes(value.data, value.data + 3), (Bytes{1, 2, 3}));
  ASSERT_EQ(table->GetValue(1, 4, &value), 1);
  ASSERT_EQ(value.dataSize, 1u);
  EXPECT_EQ(value.data[0], 9);
  ASSERT_EQ(table->GetValue(7, 2, &value), 1);  // a constant, whatever the row
  EXPECT_EQ(value.type, UtfTable::kTypeU32);
  EXPECT_EQ(value.raw, 0x12345u);

  EXPECT_EQ(table->FindRowByString(0, "Al"), 1);
  EXPECT_EQ(table->FindRowByString(0, "Cy"), 2);  // linear scan: the row count
  EXPECT_EQ(table->FindRowByU32(1, 0xBEEF), -1);  // not a 32-bit column
  ASSERT_EQ(table->BuildIndex(0, 0), 1);
  EXPECT_EQ(table->FindRowByString(0, "Al"), 1);
  EXPECT_EQ(table->FindRowByString(0, "Bob"), 0);
  EXPECT_EQ(table->FindRowByString(0, "Cy"), -1);  // binary search: -1
  EXPECT_EQ(table->FindRowByString(0, "B"), -1);
  UtfTable::Close(table);
  EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
}
