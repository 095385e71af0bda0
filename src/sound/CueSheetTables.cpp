/*
 * Reads the tables of a cue sheet through UtfTable. Each reader is built with placement new in kit
 * heap memory by its Create, opens its table with OpenTable, and is freed with CriAuTbl::Destroy,
 * which closes the table and returns the memory to the heap stored in the reader. The top-level
 * reader hands out sub-table blobs by row name. The cue, synth and sound-element readers build a
 * name index on column 0, while the others search without one. The Read functions fill a whole
 * record at once, scaling 16-bit times by 0.001 and 8-bit levels by 1/255.
 */
#include "sound/CueSheetTables.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"

using platform::CriHeap;

namespace {

// Factor for 16-bit time columns: a stored 1500 becomes 1.5.
constexpr float kMs = 0.001f;
// Factor for 8-bit level columns: 255 becomes 1.0 and 51 becomes 0.2.
constexpr float kLevel = 1.0f / 255.0f;

// Allocates a reader object of the given size in the kit heap, tagged with its class name.
void* AllocReader(CriHeap* heap, size_t size, const char* tag) {
  // A null heap yields null, which each Create treats as an allocation failure.
  return heap != nullptr ? heap->Alloc(size, tag, 16) : nullptr;
}

}  // namespace

// The row count is cached once here, so later bounds checks in FindName and FindById use the count
// at open time. With index, the open succeeds only when BuildIndex returns exactly 1. Any other
// result fails the open while table_ is already set, and the caller then destroys the reader.
bool CriAuTbl::OpenTable(CriHeap* heap, const uint8_t* data, uint32_t size, bool index) {
  heap_ = heap;
  table_ = UtfTable::Open(heap, data, size);
  if (table_ == nullptr) return false;
  rowCount_ = table_->GetRowCount();
  return !index || table_->BuildIndex(0, 0) == 1;
}

// Frees the reader through its own heap_, which is why each Create stores heap_ before OpenTable
// can fail. A null reader is ignored.
void CriAuTbl::Destroy(CriAuTbl* reader) {
  if (reader == nullptr) return;
  UtfTable::Close(reader->table_);
  reader->heap_->Free(reader);
}

int32_t CriAuTbl::FindName(const char* name) const {
  // A row outside the cached count counts as not found, so callers see only -1 or a usable row.
  const int32_t row = table_->FindRowByString(0, name);
  return row >= 0 && static_cast<uint32_t>(row) < rowCount_ ? row : -1;
}

const char* CriAuTbl::String(uint32_t row, int32_t column) const {
  return table_->GetString(row, column);
}

// ---- top-level table -----------------------------------------------------------------------

CriAuTblCsb* CriAuTblCsb::Create(CriHeap* heap, const uint8_t* data, uint32_t size) {
  // Of the readers here, only this one reports an allocation failure through KitError. The others
  // return null without a report.
  void* memory = AllocReader(heap, sizeof(CriAuTblCsb), "AuTblCsb");
  if (memory == nullptr) {
    platform::KitError("E2006082502");
    return nullptr;
  }
  // The reader lives in heap memory, so it must be released with Destroy, never with delete.
  CriAuTblCsb* reader = new (memory) CriAuTblCsb();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, false)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

bool CriAuTblCsb::FindSubTable(const char* name, const uint8_t** data, uint32_t* size) const {
  const int32_t row = FindName(name);
  UtfTable::Value value;
  // Column 2 must hold a non-empty data blob with a non-null pointer. Any other case returns false
  // and leaves data and size untouched.
  if (row < 0 || table_->GetValue(static_cast<uint32_t>(row), 2, &value) == 0 ||
      value.type != UtfTable::kTypeData || value.data == nullptr || value.dataSize == 0) {
    return false;
  }
  *data = value.data;
  *size = value.dataSize;
  return true;
}

// ---- cues ----------------------------------------------------------------------------------

CriAuTblCue* CriAuTblCue::Create(CriHeap* heap, const uint8_t* data, uint32_t size) {
  void* memory = AllocReader(heap, sizeof(CriAuTblCue), "AuTblCue");
  if (memory == nullptr) return nullptr;
  CriAuTblCue* reader = new (memory) CriAuTblCue();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, true)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

int32_t CriAuTblCue::FindByName(const char* name) const { return FindName(name); }

int32_t CriAuTblCue::FindById(uint32_t id) const {
  // Ids are looked up in column 1 as 32-bit values, with the same bounds rule as FindName.
  const int32_t row = table_->FindRowByU32(1, id);
  return row >= 0 && static_cast<uint32_t>(row) < rowCount_ ? row : -1;
}

const char* CriAuTblCue::GetUserText(uint32_t row) const {
  // A table with three columns or fewer has no user text, and the result is null.
  return table_->GetColumnCount() >= 4 ? String(row, 3) : nullptr;
}

// ---- synths --------------------------------------------------------------------------------

CriAuTblSyn* CriAuTblSyn::Create(CriHeap* heap, const uint8_t* data, uint32_t size) {
  void* memory = AllocReader(heap, sizeof(CriAuTblSyn), "AuTblSyn");
  if (memory == nullptr) return nullptr;
  CriAuTblSyn* reader = new (memory) CriAuTblSyn();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, true)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

int32_t CriAuTblSyn::FindByName(const char* name) const { return FindName(name); }

float CriAuTblSyn::FrequencyPosition(float hertz) {
  // Clamps to 24..24000 before the logarithm. The negated comparison also sends NaN to 24.
  if (!(hertz >= 24.0f)) hertz = 24.0f;  // also catches not-a-number
  if (hertz > 24000.0f) hertz = 24000.0f;
  // Base-1000 logarithm from 24 Hz: 24 gives 0, 240 gives 1/3, 2400 gives 2/3 and 24000 gives 1.
  const float position = std::log(hertz / 24.0f) / std::log(1000.0f);
  // Results within 1/65536 of either end snap to exactly 0 or 1.
  if (position <= 1.0f / 65536.0f) return 0.0f;
  if (position >= 65535.0f / 65536.0f) return 1.0f;
  return position;
}

uint32_t CriAuTblSyn::CountLines(const char* text) {
  uint32_t count = 0;
  // Counts newline characters, so a last name without a trailing newline is not counted. For
  // example, "a\nb\n" gives 2 and "a\nb" gives 1; null or empty text gives 0.
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '\n') ++count;
  }
  return count;
}

// Walks the text line by line up to index. For example, text "lo\nhi\n", index 1 and capacity 8
// copy "hi". A capacity of 1 copies no characters but still writes the terminator and returns
// true.
bool CriAuTblSyn::ChildName(const char* text, uint32_t index, char* out, uint32_t capacity) {
  if (text == nullptr || capacity == 0) return false;
  for (uint32_t line = 0; *text != '\0'; ++line) {
    const char* end = std::strchr(text, '\n');
    if (end == nullptr) return false;  // a name counts only when its line is ended
    if (line == index) {
      uint32_t length = static_cast<uint32_t>(end - text);
      // A name is cut to 128 characters, then again to leave room for the terminator within
      // capacity.
      if (length > 128) length = 128;
      if (length > capacity - 1) length = capacity - 1;
      std::memcpy(out, text, length);
      out[length] = '\0';
      return true;
    }
    text = end + 1;
  }
  // Reached when index is at or past the number of complete lines.
  return false;
}

void CriAuTblSyn::Read(uint32_t row, SynthRecord* out) const {
  const UtfTable& t = *table_;
  // A layout with more than 52 columns is the new one. For old layouts the code fills fixed
  // defaults instead of reading columns 19, 52 to 78 and 80 to 83.
  const bool modern = IsNewLayout();
  // Reinterprets a 16-bit column as signed, so 0xFFFF becomes -1, which as a time is -0.001.
  auto s16 = [&](int32_t column) { return static_cast<int16_t>(t.GetU16(row, column)); };
  *out = SynthRecord();
  out->name = String(row, 0);
  out->kind = t.GetU8(row, 1);
  out->playMode = t.GetU8(row, 2);
  out->childNames = String(row, 3);
  // childCount comes from CountLines, so ChildName's valid indices are 0 to childCount-1.
  out->childCount = CountLines(out->childNames);
  out->elementName = String(row, 4);
  out->time5 = s16(5) * kMs;
  out->value6 = s16(6);
  // Column 8 is skipped here and read separately as an 8-bit value.
  static constexpr int32_t kValueColumns[6] = {7, 9, 10, 11, 12, 13};
  for (int i = 0; i < 6; ++i) out->values7[i] = t.GetU16(row, kValueColumns[i]);
  out->time14 = t.GetU16(row, 14) * kMs;
  out->value8 = t.GetU8(row, 8);
  // Old layouts report 2 for column 19.
  out->value19 = modern ? t.GetU8(row, 19) : 2;
  out->text20 = String(row, 20);
  out->text21 = String(row, 21);
  for (int i = 0; i < 8; ++i) {
    out->levels22[i] = t.GetU8(row, 22 + i) * kLevel;
    out->levels31[i] = t.GetU8(row, 31 + i) * kLevel;
    out->names39[i] = String(row, 39 + i);
    // In old layouts the missing per-slot levels default to 1.0, not 0.
    out->levels58[i] = modern ? t.GetU8(row, 58 + i) * kLevel : 1.0f;
    out->levels66[i] = modern ? t.GetU8(row, 66 + i) * kLevel : 1.0f;
  }
  out->text30 = String(row, 30);
  out->text47 = String(row, 47);
  out->value48 = t.GetU8(row, 48);
  out->value49 = t.GetU8(row, 49);
  out->value50 = t.GetU16(row, 50);
  out->value51 = t.GetU8(row, 51);
  for (int i = 0; i < 2; ++i) out->times52[i] = modern ? s16(52 + i) * kMs : 0.0f;
  out->value54 = modern ? s16(54) : 0;
  for (int i = 0; i < 3; ++i) out->times55[i] = modern ? s16(55 + i) * kMs : 0.0f;
  out->value74 = modern ? t.GetU8(row, 74) : 0;
  for (int i = 0; i < 4; ++i) out->times75[i] = modern ? t.GetU16(row, 75 + i) * kMs : 0.0f;

  // Columns 16 and 17 hold the filter band's low and high edges, and how they map depends on the
  // layout.
  const uint16_t low = t.GetU16(row, 16);
  const uint16_t high = t.GetU16(row, 17);
  if (!modern) {
    // In the old layout, equal edges give the full band 0..1. Otherwise each edge goes through
    // FrequencyPosition; for example, a low edge of 240 gives 1/3.
    const bool whole = low == high;
    out->band[0] = whole ? 0.0f : FrequencyPosition(low);
    out->band[1] = 1.0f;
    out->band[2] = whole ? 1.0f : FrequencyPosition(high);
    out->band[3] = 1.0f;
  } else if (low == 0 && high == 0) {
    for (int i = 0; i < 4; ++i) out->band[i] = t.GetU16(row, 80 + i) * kMs;
  } else {
    // Otherwise both edges are scaled by 0.001 before FrequencyPosition, and both gains stay 1.0.
    out->band[0] = FrequencyPosition(low * kMs);
    out->band[1] = 1.0f;
    out->band[2] = FrequencyPosition(high * kMs);
    out->band[3] = 1.0f;
  }
  // The last two band entries and both fixed values are the same for every row.
  out->band[4] = 0.0f;
  out->band[5] = 1.0f;
  out->fixed[0] = 2;
  out->fixed[1] = 5;
}

// ---- sound elements ------------------------------------------------------------------------

CriAuTblSdl* CriAuTblSdl::Create(CriHeap* heap, const uint8_t* data, uint32_t size) {
  void* memory = AllocReader(heap, sizeof(CriAuTblSdl), "AuTblSdl");
  if (memory == nullptr) return nullptr;
  CriAuTblSdl* reader = new (memory) CriAuTblSdl();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, true)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

int32_t CriAuTblSdl::FindByName(const char* name) const { return FindName(name); }

void CriAuTblSdl::Read(uint32_t row, SoundElementRecord* out) const {
  const UtfTable& t = *table_;
  *out = SoundElementRecord();
  out->name = String(row, 0);
  UtfTable::Value value;
  // The waveform blob is taken only when column 1 is a non-empty data value. Otherwise data stays
  // null and dataSize stays 0.
  if (t.GetValue(row, 1, &value) != 0 && value.type == UtfTable::kTypeData &&
      value.dataSize > 0) {
    out->data = value.data;
    out->dataSize = value.dataSize;
  }
  out->kind = t.GetU8(row, 2);
  out->format = t.GetU8(row, 3);
  out->format2 = t.GetU8(row, 4);
  out->size1 = t.GetU32(row, 5);
  out->size2 = t.GetU32(row, 6);
}

// ---- voice-limit groups --------------------------------------------------------------------

CriAuTblVoiceLimitGroup* CriAuTblVoiceLimitGroup::Create(CriHeap* heap, const uint8_t* data,
                                                         uint32_t size) {
  void* memory = AllocReader(heap, sizeof(CriAuTblVoiceLimitGroup), "AuTblVoiceLimitGroup");
  if (memory == nullptr) return nullptr;
  CriAuTblVoiceLimitGroup* reader = new (memory) CriAuTblVoiceLimitGroup();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, false)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

bool CriAuTblVoiceLimitGroup::Find(const char* name, uint32_t* value) const {
  const int32_t row = FindName(name);
  // On a miss, value is left unchanged.
  if (row < 0) return false;
  *value = table_->GetU32(static_cast<uint32_t>(row), 1);
  return true;
}

// ---- AISAC controls ------------------------------------------------------------------------

CriAuTblAisac* CriAuTblAisac::Create(CriHeap* heap, const uint8_t* data, uint32_t size) {
  void* memory = AllocReader(heap, sizeof(CriAuTblAisac), "AuTblAisac");
  if (memory == nullptr) return nullptr;
  CriAuTblAisac* reader = new (memory) CriAuTblAisac();
  reader->heap_ = heap;
  if (!reader->OpenTable(heap, data, size, false)) {
    Destroy(reader);
    return nullptr;
  }
  return reader;
}

bool CriAuTblAisac::GetGraphTable(uint32_t row, const uint8_t** data, uint32_t* size) const {
  UtfTable::Value value;
  // Column 3 must be a data value with a non-null pointer. The size is passed through as stored.
  if (table_->GetValue(row, 3, &value) == 0 || value.type != UtfTable::kTypeData ||
      value.data == nullptr) {
    return false;
  }
  *data = value.data;
  *size = value.dataSize;
  return true;
}

float CriAuTblAisac::GetDefaultValue(uint32_t row) const {
  // Column 4 is read only when the table has more than four columns; 255 gives 1.0 and 128 gives
  // about 0.502. Tables with fewer columns give 0.
  return table_->GetColumnCount() > 4 ? table_->GetU8(row, 4) * kLevel : 0.0f;
}
