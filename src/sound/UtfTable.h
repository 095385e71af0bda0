#pragma once
// Reader of "@UTF" tables: self-describing big-endian tables with typed columns, read in place
// (the block must outlive the reader). Columns are stored per row, as a constant in their
// descriptor, or not at all. Every offset, count and size in the table is checked against the
// table's own size when it is opened or read, so a malformed table is refused or reads as absent
// instead of reaching outside the block.
#include <cstddef>
#include <cstdint>

namespace platform {
class CriHeap;
}

class UtfTable {
 public:
  enum Type : uint8_t {
    kTypeU8 = 0,
    kTypeS8 = 1,
    kTypeU16 = 2,
    kTypeS16 = 3,
    kTypeU32 = 4,
    kTypeS32 = 5,
    kTypeU64 = 6,
    kTypeS64 = 7,
    kTypeFloat = 8,
    kTypeDouble = 9,
    kTypeString = 10,
    kTypeData = 11,
    kTypeNone = 255,
  };

  // Flags of a column descriptor.
  static constexpr uint8_t kColumnTypeMask = 0x0F;
  static constexpr uint8_t kColumnNamed = 0x10;
  static constexpr uint8_t kColumnConstant = 0x20;
  static constexpr uint8_t kColumnPerRow = 0x40;

  static constexpr int kIndexTables = 4;

  // A typed cell value. raw holds the stored bytes as a big-endian number (a blob: offset in the
  // high half, size in the low half); text and data are resolved and bounds-checked.
  struct Value {
    uint8_t type = kTypeNone;
    uint64_t raw = 0;
    const char* text = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
  };

  struct Column {
    uint8_t type;
    const char* name;  // null when the column has none
    uint8_t hasConstant;
    uint8_t perRow;
    uint16_t place;  // offset inside a row of a per-row column
    uint8_t constantType;  // kTypeNone when there is no constant
    uint64_t constant;
  };

  // Size in a row of each value type (0 for types that hold no value).
  static uint32_t TypeSize(uint8_t type);

  // Returns a reader, or null after a kit message.
  static UtfTable* Open(platform::CriHeap* heap, const void* data, size_t length);
  static void Close(UtfTable* table);

  uint32_t GetTableSize() const { return tableSize_ + 8; }
  int32_t GetColumnCount() const { return columnCount_; }
  uint32_t GetRowCount() const { return rowCount_; }
  const char* GetTableName() const { return tableName_; }
  const Column* GetColumn(int32_t column) const;
  int32_t FindColumn(const char* name) const;

  uint8_t GetU8(uint32_t row, int32_t column) const;
  uint16_t GetU16(uint32_t row, int32_t column) const;
  uint32_t GetU32(uint32_t row, int32_t column) const;
  uint64_t GetU64(uint32_t row, int32_t column) const;
  float GetFloat(uint32_t row, int32_t column) const;
  const char* GetString(uint32_t row, int32_t column) const;
  // Returns 1 and fills out when the cell has a value (stored or constant), else 0.
  int32_t GetValue(uint32_t row, int32_t column, Value* out) const;

  // Row of the first cell equal to text; -1 or the row count when none (see the .cpp).
  int32_t FindRowByString(int32_t column, const char* text) const;
  int32_t FindRowByU32(int32_t column, uint32_t value) const;
  // Builds sorted index table tableNo over column; 1, or 0 after a kit message.
  int32_t BuildIndex(int32_t tableNo, int32_t column);

 private:
  struct IndexTable {
    int32_t column;
    uint32_t* rows;
  };

  UtfTable() = default;
  bool ReadHeader(const uint8_t* block, size_t length);
  bool ReadColumns();
  bool ReadRaw(uint32_t row, int32_t column, uint8_t* type, uint64_t* raw) const;
  const char* ResolveString(uint32_t offset) const;
  const char* ResolveName(uint32_t offset) const;
  const uint8_t* ResolveData(uint32_t offset, uint32_t size) const;
  const char* RowString(uint32_t row, int32_t column) const;
  int32_t SearchIndex(const IndexTable& index, const char* text) const;

  platform::CriHeap* heap_ = nullptr;
  const uint8_t* base_ = nullptr;  // table base, 8 bytes after the block start
  uint32_t tableSize_ = 0;
  uint32_t stringPool_ = 0;  // offsets from the table base
  uint32_t dataPool_ = 0;
  uint32_t rowData_ = 0;
  const char* tableName_ = nullptr;
  uint16_t columnCount_ = 0;
  uint16_t rowWidth_ = 0;
  uint32_t rowCount_ = 0;
  Column* columns_ = nullptr;
  IndexTable indexes_[kIndexTables] = {};
};
