#pragma once
// Writes "@UTF" tables: big-endian, self-describing tables whose columns are stored per row, as
// a constant in their descriptor, or not at all. A cell may hold a whole other table as a blob.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

// Value types of the format.
enum UtfType : uint8_t {
  kUtfU8 = 0,
  kUtfS8 = 1,
  kUtfU16 = 2,
  kUtfS16 = 3,
  kUtfU32 = 4,
  kUtfS32 = 5,
  kUtfU64 = 6,
  kUtfS64 = 7,
  kUtfFloat = 8,
  kUtfDouble = 9,
  kUtfString = 10,
  kUtfData = 11,
};

enum class UtfStorage { kNone, kConstant, kPerRow };

// One cell: a number (integers, and the bits of floats), a text (or no text at all) or a blob.
struct UtfValue {
  uint64_t number = 0;
  std::string text;
  bool noText = false;
  Bytes data;

  static UtfValue Number(uint64_t value);
  static UtfValue Signed(int64_t value);
  static UtfValue Float(float value);
  static UtfValue Double(double value);
  static UtfValue Text(std::string value);
  static UtfValue NoText();  // a string cell with offset 0
  static UtfValue Blob(Bytes value);
};

class UtfWriter {
 public:
  explicit UtfWriter(std::string tableName) : tableName_(std::move(tableName)) {}

  // Returns the column's index. An empty name writes a column without a name.
  int AddColumn(const std::string& name, uint8_t type, UtfStorage storage = UtfStorage::kPerRow,
                UtfValue constant = UtfValue());
  // One value per column in column order (values of columns that are not per row are ignored;
  // missing trailing values are zero or empty).
  size_t AddRow(std::vector<UtfValue> cells);
  void SetCell(size_t row, int column, UtfValue value);
  size_t RowCount() const { return rows_.size(); }
  size_t ColumnCount() const { return columns_.size(); }

  Bytes Build() const;

 private:
  struct Column {
    std::string name;
    uint8_t type;
    UtfStorage storage;
    UtfValue constant;
  };
  std::string tableName_;
  std::vector<Column> columns_;
  std::vector<std::vector<UtfValue>> rows_;
};

// Size in a row of a value type.
uint32_t UtfTypeSize(uint8_t type);

}  // namespace datagen
