/*
 * Serializes a UtfWriter's columns and rows into one big-endian "@UTF" block. Build first writes a
 * descriptor per column (flag byte, name offset, constant value), then the cells of the per-row
 * columns. Texts go into a StringPool that stores each distinct text once, and blobs go into a
 * data pool. Build then derives the row, string and data section offsets and writes the header
 * followed by the sections in that order. UtfValue factories each fill one field of a cell, and
 * floats and doubles keep their raw bits.
 */
#include "tools/datagen/UtfWriter.h"

#include <cstring>
#include <map>

namespace datagen {

namespace {

// Writes the low `size` bytes of value, most significant first, and drops any higher bytes; value
// 0x1234 with size 2 gives 0x12, 0x34.
void PutBe(Bytes& out, uint64_t value, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * (size - 1 - i))));
  }
}

// The string pool starts with an empty string, so offset 0 never names a real text.
class StringPool {
 public:
  StringPool() { bytes_.push_back(0); }
  // A repeated text returns its first offset. A new text is appended with a terminating zero: from
  // the pool [0], Add("a") returns 1 and a following Add("b") returns 3.
  uint32_t Add(const std::string& text) {
    auto found = offsets_.find(text);
    if (found != offsets_.end()) return found->second;
    const uint32_t offset = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    offsets_[text] = offset;
    return offset;
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  std::map<std::string, uint32_t> offsets_;
};

}  // namespace

uint32_t UtfTypeSize(uint8_t type) {
  // Indexed by UtfType: a string cell is a 4-byte pool offset and a blob is an 8-byte offset/size
  // pair. An unknown type gets size 0, so PutBe writes nothing for it.
  static constexpr uint8_t kSizes[12] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8};
  return type < 12 ? kSizes[type] : 0;
}

UtfValue UtfValue::Number(uint64_t value) {
  UtfValue cell;
  cell.number = value;
  return cell;
}

// Stores the two's-complement bits, and PutBe later keeps only the column's width, so -1 in an S16
// column becomes FF FF.
UtfValue UtfValue::Signed(int64_t value) { return Number(static_cast<uint64_t>(value)); }

UtfValue UtfValue::Float(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Number(bits);
}

UtfValue UtfValue::Double(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Number(bits);
}

UtfValue UtfValue::Text(std::string value) {
  UtfValue cell;
  cell.text = std::move(value);
  return cell;
}

UtfValue UtfValue::NoText() {
  UtfValue cell;
  cell.noText = true;
  return cell;
}

UtfValue UtfValue::Blob(Bytes value) {
  UtfValue cell;
  cell.data = std::move(value);
  return cell;
}

int UtfWriter::AddColumn(const std::string& name, uint8_t type, UtfStorage storage,
                         UtfValue constant) {
  columns_.push_back({name, type, storage, std::move(constant)});
  return static_cast<int>(columns_.size() - 1);
}

size_t UtfWriter::AddRow(std::vector<UtfValue> cells) {
  // Missing trailing cells become default values (0 or empty), and cells beyond the column count
  // are dropped.
  cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
  return rows_.size() - 1;
}

void UtfWriter::SetCell(size_t row, int column, UtfValue value) {
  // Resizing covers columns added after this row was created. The row must be one that AddRow
  // returned.
  rows_[row].resize(columns_.size());
  rows_[row][static_cast<size_t>(column)] = std::move(value);
}

Bytes UtfWriter::Build() const {
  StringPool strings;
  Bytes dataPool;
  const uint32_t nameOffset = strings.Add(tableName_);
  // Encodes one value of a type into out, adding texts and blobs to the pools.
  auto encode = [&](Bytes& out, uint8_t type, const UtfValue& value) {
    if (type == kUtfString) {
      PutBe(out, value.noText ? 0 : strings.Add(value.text), 4);
    } else if (type == kUtfData) {
      // An empty blob gets offset 0 and size 0. After each blob the pool is zero-padded to a
      // multiple of 8, so the next blob starts 8-aligned.
      const uint32_t offset = value.data.empty() ? 0 : static_cast<uint32_t>(dataPool.size());
      dataPool.insert(dataPool.end(), value.data.begin(), value.data.end());
      while (dataPool.size() % 8 != 0) dataPool.push_back(0);
      PutBe(out, offset, 4);
      PutBe(out, value.data.size(), 4);
    } else {
      PutBe(out, value.number, UtfTypeSize(type));
    }
  };

  Bytes descriptors;
  uint32_t rowWidth = 0;
  for (const Column& column : columns_) {
    // Low bits hold the type, 0x10 marks a name, 0x20 a constant and 0x40 a per-row value. kNone
    // sets no storage bit and stores no value.
    uint8_t flags = column.type;
    if (!column.name.empty()) flags |= 0x10;
    if (column.storage == UtfStorage::kConstant) flags |= 0x20;
    if (column.storage == UtfStorage::kPerRow) {
      flags |= 0x40;
      rowWidth += UtfTypeSize(column.type);
    }
    descriptors.push_back(flags);
    if (!column.name.empty()) PutBe(descriptors, strings.Add(column.name), 4);
    if (column.storage == UtfStorage::kConstant) encode(descriptors, column.type, column.constant);
  }
  Bytes rowData;
  for (const std::vector<UtfValue>& row : rows_) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].storage == UtfStorage::kPerRow) encode(rowData, columns_[c].type, row[c]);
    }
  }

  const uint32_t rowOffset = 24 + static_cast<uint32_t>(descriptors.size());
  const uint32_t stringOffset = rowOffset + static_cast<uint32_t>(rowData.size());
  uint32_t dataOffset = stringOffset + static_cast<uint32_t>(strings.Data().size());
  // Aligns the absolute position dataOffset+8: for dataOffset 45, (45+8)%8 is 5, so padding is 3
  // and blobs start at 48.
  const uint32_t padding = (8 - (dataOffset + 8) % 8) % 8;  // blobs start 8-aligned in the block
  dataOffset += padding;
  const uint32_t tableSize = dataOffset + static_cast<uint32_t>(dataPool.size());

  Bytes out;
  out.reserve(8 + tableSize);
  for (char c : {'@', 'U', 'T', 'F'}) out.push_back(static_cast<uint8_t>(c));
  PutBe(out, tableSize, 4);
  out.push_back(0);
  out.push_back(1);
  PutBe(out, rowOffset, 2);
  PutBe(out, stringOffset, 4);
  PutBe(out, dataOffset, 4);
  PutBe(out, nameOffset, 4);
  PutBe(out, columns_.size(), 2);
  PutBe(out, rowWidth, 2);
  PutBe(out, rows_.size(), 4);
  out.insert(out.end(), descriptors.begin(), descriptors.end());
  out.insert(out.end(), rowData.begin(), rowData.end());
  out.insert(out.end(), strings.Data().begin(), strings.Data().end());
  out.resize(out.size() + padding, 0);
  out.insert(out.end(), dataPool.begin(), dataPool.end());
  return out;
}

}  // namespace datagen
