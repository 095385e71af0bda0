// Opens arbitrary bytes (or a patched cue sheet) as an @UTF table and reads every cell, every blob (and the tables
// nested in blobs), and searches through an index. Nothing may be read outside the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "sound/UtfTable.h"
#include "SoundFuzzSamples.h"

namespace {

// The heap is made once, over an 8 MiB buffer. Every table of an input, nested ones included, is
// opened from it, and the entry point checks that it is empty again.
platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(8u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

void Touch(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < size; ++i) sink = sink ^ bytes[i];
}

void ReadTable(const uint8_t* data, size_t size, int depth) {
  UtfTable* table = UtfTable::Open(Heap(), data, size);
  if (table == nullptr) return;
  // At most 64 rows are read. The loop below runs up to rows inclusive: with 3 rows, r goes from 0
  // to 3, so one row past the end is asked for too.
  const uint32_t rows = table->GetRowCount() < 64 ? table->GetRowCount() : 64;
  for (int32_t c = 0; c < table->GetColumnCount() && c < 128; ++c) {
    const UtfTable::Column* column = table->GetColumn(c);
    if (column->name != nullptr) table->FindColumn(column->name);
    for (uint32_t r = 0; r <= rows; ++r) {
      table->GetU8(r, c);
      table->GetU32(r, c);
      table->GetU64(r, c);
      table->GetFloat(r, c);
      if (const char* text = table->GetString(r, c)) {
        table->FindRowByString(c, text);
        table->FindRowByU32(c, static_cast<uint32_t>(r));
      }
      UtfTable::Value value;
      if (table->GetValue(r, c, &value) != 0 && value.data != nullptr) {
        // A blob must lie inside the bytes this table was opened on. For a nested table, that
        // means inside its parent's blob.
        if (value.data < data || value.data + value.dataSize > data + size) std::abort();
        Touch(value.data, value.dataSize);
        // Only depths 0 to 2 are opened, so at most three tables are open at once.
        if (depth < 2) ReadTable(value.data, value.dataSize, depth + 1);
      }
    }
    if (column->type == UtfTable::kTypeString && column->perRow != 0 && c < 4) {
      if (table->BuildIndex(c, c) == 1) {
        for (uint32_t r = 0; r < rows; ++r) table->FindRowByString(c, table->GetString(r, c));
        table->FindRowByString(c, "");
      }
    }
  }
  UtfTable::Close(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy = fuzzsamples::Input(data, size, fuzzsamples::CueSheet());
  ReadTable(copy.data(), copy.size(), 0);
  // Every block a table took, nested tables included, must have been given back by Close.
  if (Heap()->GetUsedBlockCount() != 0) std::abort();
  return 0;
}
