/*
 * Reads a typed big-endian table in place from a block that must outlive the reader. Open places
 * the reader in kit-heap memory; ReadHeader checks the magic and every pool and row offset against
 * the table size; ReadColumns decodes the column descriptors into a heap array. All getters go
 * through ReadRaw, which reads a per-row cell or falls back to the column's constant, then convert
 * it or resolve it through the bounds-checked string and data pools. String lookups scan rows
 * unless BuildIndex has stored a sorted row order for the column, which SearchIndex
 * binary-searches. Close frees everything from the same heap.
 */
#include "sound/UtfTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "core/ByteOrder.h"

using platform::KitError;

namespace {

constexpr uint32_t kMagic = 0x40555446;  // "@UTF"
constexpr uint32_t kTableHeaderSize = 24;
constexpr const char* kSizeError = "E06100301:Size error.";

// Strings compare as unsigned bytes; a cell without a string sorts as the empty text.
int CompareText(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

}  // namespace

uint32_t UtfTable::TypeSize(uint8_t type) {
  // Indexed by the low four bits of a descriptor; types 12 to 15 give 0, so such a column reads no
  // bytes and takes no room in a row.
  static constexpr uint8_t kSizes[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 0, 0, 0, 0};
  return type < 16 ? kSizes[type] : 0;
}

UtfTable* UtfTable::Open(platform::CriHeap* heap, const void* data, size_t length) {
  if (heap == nullptr || data == nullptr) return nullptr;
  // The reader is placement-constructed in kit-heap memory, so Close must undo it with the
  // destructor and a Free on the same heap.
  void* memory = heap->Alloc(sizeof(UtfTable), "@UTF1", 16);
  if (memory == nullptr) {
    KitError("E06100300");
    return nullptr;
  }
  UtfTable* table = new (memory) UtfTable();
  table->heap_ = heap;
  // Index slots are marked empty before parsing so Close can run on a table that failed half-way.
  for (IndexTable& index : table->indexes_) index = {-1, nullptr};
  if (!table->ReadHeader(static_cast<const uint8_t*>(data), length) || !table->ReadColumns()) {
    Close(table);
    return nullptr;
  }
  return table;
}

void UtfTable::Close(UtfTable* table) {
  if (table == nullptr) return;
  platform::CriHeap* heap = table->heap_;
  heap->Free(table->columns_);
  for (IndexTable& index : table->indexes_) {
    heap->Free(index.rows);
    index = {-1, nullptr};
  }
  table->~UtfTable();
  heap->Free(table);
}

bool UtfTable::ReadHeader(const uint8_t* block, size_t length) {
  // A block of under 4 bytes skips the magic test and is refused by the size test below, which
  // needs the 8 bytes of magic and size.
  if (length >= 4 && ReadBe32(block) != kMagic) {
    KitError("E06100301:Invalid IFF header (mismatched four_cc).");
    return false;
  }
  // The subtraction runs only once length >= 8; it checks that the stated table size fits after
  // the 8-byte prefix, e.g. a 100-byte block allows at most 92.
  if (length < 8 || length - 8 < ReadBe32(block + 4)) {
    KitError(kSizeError);
    return false;
  }
  base_ = block + 8;
  tableSize_ = ReadBe32(block + 4);
  if (tableSize_ < kTableHeaderSize) {
    KitError(kSizeError);
    return false;
  }
  // Header fields, big-endian from the table base: row data offset at 2, string pool at 4, data
  // pool at 8, name offset at 12, column count at 16, row width at 18, row count at 20.
  rowData_ = ReadBe16(base_ + 2);
  stringPool_ = ReadBe32(base_ + 4);
  dataPool_ = ReadBe32(base_ + 8);
  columnCount_ = ReadBe16(base_ + 16);
  rowWidth_ = ReadBe16(base_ + 18);
  rowCount_ = ReadBe32(base_ + 20);
  // A table of constant columns only stores nothing per row: its rows have width 0 and take
  // no bytes, whatever their count.
  const uint64_t rowsEnd = rowData_ + static_cast<uint64_t>(rowWidth_) * rowCount_;
  // E.g. row data at 40, width 6 and 10 rows end at 100, which must not pass the table size; the
  // 64-bit product keeps a large count from wrapping.
  if (rowData_ > tableSize_ || stringPool_ > tableSize_ || dataPool_ > tableSize_ ||
      rowsEnd > tableSize_) {
    KitError(kSizeError);
    return false;
  }
  // Resolved last, once the string pool offset is known to lie inside the table; a bad name offset
  // leaves the name null.
  tableName_ = ResolveName(ReadBe32(base_ + 12));
  return true;
}

bool UtfTable::ReadColumns() {
  // A table without columns keeps columns_ null, and GetColumn refuses every index.
  if (columnCount_ == 0) return true;
  columns_ = static_cast<Column*>(heap_->Alloc(sizeof(Column) * columnCount_, "@UTF2", 16));
  if (columns_ == nullptr) {
    KitError("E06100302");
    return false;
  }
  // Descriptors follow the 24-byte header; at walks them, and place is the running offset of the
  // next per-row cell.
  uint32_t at = kTableHeaderSize;
  uint32_t place = 0;
  for (uint16_t i = 0; i < columnCount_; ++i) {
    if (at >= tableSize_) {
      KitError(kSizeError);
      return false;
    }
    const uint8_t flags = base_[at++];
    Column& column = columns_[i];
    column = {static_cast<uint8_t>(flags & kColumnTypeMask), nullptr, 0, 0, 0, kTypeNone, 0};
    const uint32_t size = TypeSize(column.type);
    if ((flags & kColumnNamed) != 0) {
      if (tableSize_ - at < 4) {
        KitError(kSizeError);
        return false;
      }
      const uint32_t nameOffset = ReadBe32(base_ + at);
      // Name offset 0 means unnamed, which FindColumn skips.
      column.name = nameOffset != 0 ? ResolveName(nameOffset) : nullptr;
      at += 4;
    }
    if ((flags & kColumnConstant) != 0) {
      if (tableSize_ - at < size) {
        KitError(kSizeError);
        return false;
      }
      column.hasConstant = 1;
      column.constantType = column.type;
      column.constant = 0;
      // The constant is read big-endian in its type's size, e.g. bytes 01 02 of a 16-bit constant
      // give 258.
      for (uint32_t b = 0; b < size; ++b) column.constant = column.constant << 8 | base_[at + b];
      at += size;
    }
    if ((flags & kColumnPerRow) != 0) {
      // Per-row cells are packed in descriptor order: a 16-bit then a 32-bit per-row column get
      // places 0 and 2 and need a row width of at least 6.
      if (place + size > rowWidth_) {
        KitError(kSizeError);
        return false;
      }
      column.perRow = 1;
      column.place = static_cast<uint16_t>(place);
      place += size;
    }
  }
  return true;
}

const UtfTable::Column* UtfTable::GetColumn(int32_t column) const {
  if (column < 0 || column >= columnCount_) return nullptr;
  return &columns_[column];
}

int32_t UtfTable::FindColumn(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < columnCount_; ++i) {
    if (columns_[i].name != nullptr && std::strcmp(columns_[i].name, name) == 0) return i;
  }
  return -1;
}

const char* UtfTable::ResolveName(uint32_t offset) const {
  const uint64_t at = static_cast<uint64_t>(stringPool_) + offset;
  if (at >= tableSize_) return nullptr;
  const char* text = reinterpret_cast<const char*>(base_ + at);
  // A string is accepted only if its terminating zero lies inside the table, so reading it never
  // runs past the block.
  return std::memchr(text, 0, tableSize_ - at) != nullptr ? text : nullptr;
}

const char* UtfTable::ResolveString(uint32_t offset) const {
  // Offset 0 is read as no string, so such cells come back null.
  return offset != 0 ? ResolveName(offset) : nullptr;
}

const uint8_t* UtfTable::ResolveData(uint32_t offset, uint32_t size) const {
  const uint64_t at = static_cast<uint64_t>(dataPool_) + offset;
  // The sum is 64-bit, so a large offset plus size cannot wrap past the check.
  if (at + size > tableSize_) return nullptr;
  return base_ + at;
}

bool UtfTable::ReadRaw(uint32_t row, int32_t column, uint8_t* type, uint64_t* raw) const {
  const Column* info = GetColumn(column);
  if (info == nullptr) return false;
  // A per-row value wins over a constant; a row past the count falls back to the constant when
  // there is one, else reports no value.
  if (info->perRow != 0 && row < rowCount_) {
    const uint8_t* cell = base_ + rowData_ + static_cast<uint64_t>(row) * rowWidth_ + info->place;
    uint64_t value = 0;
    for (uint32_t b = 0; b < TypeSize(info->type); ++b) value = value << 8 | cell[b];
    *type = info->type;
    *raw = value;
    return true;
  }
  if (info->hasConstant != 0) {
    *type = info->constantType;
    *raw = info->constant;
    return true;
  }
  return false;
}

uint8_t UtfTable::GetU8(uint32_t row, int32_t column) const {
  return static_cast<uint8_t>(GetU32(row, column));
}

uint16_t UtfTable::GetU16(uint32_t row, int32_t column) const {
  return static_cast<uint16_t>(GetU32(row, column));
}

uint32_t UtfTable::GetU32(uint32_t row, int32_t column) const {
  uint8_t type = kTypeNone;
  uint64_t raw = 0;
  // Only types up to 32 bits convert; 64-bit, float, string and data cells read as 0, as do absent
  // cells. GetU8 and GetU16 truncate this result.
  if (!ReadRaw(row, column, &type, &raw) || type > kTypeS32) return 0;
  return static_cast<uint32_t>(raw);
}

uint64_t UtfTable::GetU64(uint32_t row, int32_t column) const {
  uint8_t type = kTypeNone;
  uint64_t raw = 0;
  // Any stored type is returned as its raw bits, a string's pool offset or a blob's offset and
  // size included.
  return ReadRaw(row, column, &type, &raw) ? raw : 0;
}

float UtfTable::GetFloat(uint32_t row, int32_t column) const {
  uint8_t type = kTypeNone;
  uint64_t raw = 0;
  if (!ReadRaw(row, column, &type, &raw)) return 0.0f;
  // The first four stored bytes: for an eight-byte cell its high half.
  const uint32_t bits = TypeSize(type) == 8 ? static_cast<uint32_t>(raw >> 32)
                                            : static_cast<uint32_t>(raw);
  return std::bit_cast<float>(bits);
}

const char* UtfTable::GetString(uint32_t row, int32_t column) const {
  uint8_t type = kTypeNone;
  uint64_t raw = 0;
  if (!ReadRaw(row, column, &type, &raw) || type != kTypeString) return nullptr;
  return ResolveString(static_cast<uint32_t>(raw));
}

int32_t UtfTable::GetValue(uint32_t row, int32_t column, Value* out) const {
  *out = Value();
  uint8_t type = kTypeNone;
  uint64_t raw = 0;
  if (!ReadRaw(row, column, &type, &raw)) return 0;
  out->type = type;
  out->raw = raw;
  // A string offset outside the pool leaves text null while raw keeps the offset.
  if (type == kTypeString) out->text = ResolveString(static_cast<uint32_t>(raw));
  if (type == kTypeData) {
    const uint32_t size = static_cast<uint32_t>(raw);
    out->data = ResolveData(static_cast<uint32_t>(raw >> 32), size);
    // A blob running past the table gives null data and size 0, never a partial span.
    out->dataSize = out->data != nullptr ? size : 0;
  }
  return 1;
}

const char* UtfTable::RowString(uint32_t row, int32_t column) const {
  return GetString(row, column);
}

int32_t UtfTable::FindRowByString(int32_t column, const char* text) const {
  const Column* info = GetColumn(column);
  // An unusable column gives -1; a scan that finds nothing returns the row count, while an index
  // search that finds nothing returns -1, so callers must treat both as not found.
  if (info == nullptr || info->perRow == 0 || info->type != kTypeString) return -1;
  for (const IndexTable& index : indexes_) {
    // An index on this column was sorted with the same CompareText order that SearchIndex probes
    // with.
    if (index.column == column && index.rows != nullptr) return SearchIndex(index, text);
  }
  for (uint32_t row = 0; row < rowCount_; ++row) {
    // Null cells compare as empty text, so a null or empty query matches the first row with no
    // string or an empty one.
    if (CompareText(RowString(row, column), text) == 0) return static_cast<int32_t>(row);
  }
  return static_cast<int32_t>(rowCount_);
}

int32_t UtfTable::SearchIndex(const IndexTable& index, const char* text) const {
  uint32_t lo = 0;
  uint32_t hi = rowCount_;
  // An empty table stops at once: the probe below needs at least one row.
  while (lo < hi) {
    // mid is the lower middle of [lo, hi): lo 0, hi 5 probes position 2; lo 0, hi 1 probes 0.
    const uint32_t mid = (lo + hi - 1) / 2;
    const int order = CompareText(RowString(index.rows[mid], index.column), text);
    // Returns the row number stored in the index, not the position in sorted order.
    if (order == 0) return static_cast<int32_t>(index.rows[mid]);
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -1;
}

int32_t UtfTable::FindRowByU32(int32_t column, uint32_t value) const {
  const Column* info = GetColumn(column);
  // Only 32-bit unsigned per-row columns are searched, by a linear scan; not found returns the row
  // count.
  if (info == nullptr || info->perRow == 0 || info->type != kTypeU32) return -1;
  for (uint32_t row = 0; row < rowCount_; ++row) {
    if (GetU32(row, column) == value) return static_cast<int32_t>(row);
  }
  return static_cast<int32_t>(rowCount_);
}

int32_t UtfTable::BuildIndex(int32_t tableNo, int32_t column) {
  if (tableNo < 0 || tableNo >= kIndexTables) {
    KitError("E08012801:Invalid table no");
    return 0;
  }
  IndexTable& index = indexes_[tableNo];
  // Column -1 marks a free slot; a slot is filled once, and only Close empties it.
  if (index.column != -1) {
    KitError("E08012802:Not Empty Index Table");
    return 0;
  }
  if (index.rows != nullptr || GetColumn(column) == nullptr) {
    KitError("E08012803:Internal Error");
    return 0;
  }
  // At least one entry is allocated, so even a table of zero rows gets a non-null rows pointer,
  // which FindRowByString takes as the sign of a built index.
  const size_t bytes = sizeof(uint32_t) * (rowCount_ > 0 ? rowCount_ : 1);
  uint32_t* rows = static_cast<uint32_t*>(heap_->Alloc(bytes, "UtfRtvIdxTbl", 16));
  if (rows == nullptr) {
    KitError("E06100300");
    return 0;
  }
  // Starts as row numbers in order, then sorted by cell value, so the index maps sorted position
  // to row.
  for (uint32_t row = 0; row < rowCount_; ++row) rows[row] = row;
  // String columns sort by the unsigned byte order SearchIndex uses; other columns sort by their
  // raw 64-bit value.
  if (columns_[column].type == kTypeString) {
    std::sort(rows, rows + rowCount_, [&](uint32_t a, uint32_t b) {
      return CompareText(RowString(a, column), RowString(b, column)) < 0;
    });
  } else {
    std::sort(rows, rows + rowCount_,
              [&](uint32_t a, uint32_t b) { return GetU64(a, column) < GetU64(b, column); });
  }
  index = {column, rows};
  return 1;
}
