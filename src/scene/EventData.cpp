/*
 * Holds the downloaded event file as a single instance. Load finds the newest event content and
 * starts loading it, and Update then starts in-memory decompression. Each reader walks Data, Item,
 * Record and GetEntry, checking every offset against the bytes it has. UseData swaps in an outside
 * buffer, which Data prefers over the codec's output. Multi-byte values are read little-endian.
 */
#include "scene/EventData.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "io/MemoryCodec.h"
#include "net/nesys/NesysAdapter.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/WallClock.h"

namespace {

uint32_t U32(const uint8_t* at) { return ReadLe32(at); }

int32_t I32(const uint8_t* at) { return static_cast<int32_t>(ReadLe32(at)); }

int16_t I16(const uint8_t* at) { return static_cast<int16_t>(ReadLe16(at)); }

bool HasTag(const uint8_t* data, uint32_t size, const char* magic) {
  // A tag is the 4-byte magic followed by int16 -2 at offset 4, so at least 8 bytes are needed.
  return size >= 8 && std::memcmp(data, magic, 4) == 0 && I16(data + 4) == -2;
}

// These are the smallest headers accepted: the container is read at 12 and 24, the record at 12
// and 16.
constexpr uint32_t kContainerHeader = 28;
constexpr uint32_t kRecordHeader = 20;

}  // namespace

EventData& EventData::Instance() {
  static EventData data;
  return data;
}

EventData::~EventData() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release();
}

int32_t EventData::Load() {
  // A held file is kept; Release must come first to pick up a newer download.
  if (file_ != nullptr) return 1;
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.IsStarted() == 0) return 0;
  NesysContentEntry entry;
  entry.Clear();
  if (adapter.GetDownloadList().GetNewest(kContentEvent, &entry) == 0) return 0;
  file_ = adapter.GetContentLoader().Load(entry.path);
  if (file_ == nullptr) return 0;
  // The entry's numberB is converted to local time, and its day, month and year become the event
  // date.
  const platform::CalendarTime local = platform::LocalCalendar(entry.numberB);
  date_ = {local.day, local.month, local.year};
  return 1;
}

void EventData::Release() {
  // Pointers are nulled, so a second call does nothing.
  if (file_ != nullptr) file_->Release();
  file_ = nullptr;
  if (codec_ != nullptr) codec_->Release();
  codec_ = nullptr;
}

int32_t EventData::Update() {
  if (file_ == nullptr) return 0;
  switch (file_->GetState()) {
    case ContentFileSlot::kLoading: return 0;
    case ContentFileSlot::kDone:
      // The codec is created and started only once. 1 is returned even when creation fails, and
      // Data then reports nothing.
      if (codec_ == nullptr) {
        codec_ = MemoryCodec::Create();
        if (codec_ != nullptr) {
          codec_->Decompress(file_->GetData(), static_cast<uint32_t>(file_->GetSize()), 0);
        }
      }
      return 1;
    default:
      // A failed load is released but answers 1, so callers stop waiting.
      Release();
      return 1;
  }
}

void EventData::UseData(const uint8_t* data, uint32_t size) {
  external_ = data;
  // A null buffer forces size 0, and Data falls back to the codec.
  externalSize_ = data != nullptr ? size : 0;
}

bool EventData::Data(const uint8_t** data, uint32_t* size) const {
  if (external_ != nullptr) {
    *data = external_;
    *size = externalSize_;
  } else if (codec_ != nullptr && codec_->GetState() == MemoryCodec::kDone) {
    *data = static_cast<const uint8_t*>(codec_->GetOutput());
    *size = codec_->GetOutputSize();
  } else {
    return false;
  }
  return *data != nullptr && *size >= kContainerHeader && HasTag(*data, *size, "#EMB");
}

bool EventData::Item(int32_t index, const uint8_t** item, uint32_t* size) const {
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  if (!Data(&data, &dataSize)) return false;
  // Count sits at 12 and the table offset at 24. Each 8-byte table entry holds an int32 offset,
  // counted from the entry itself, and a uint32 size.
  const uint32_t count = U32(data + 12);
  const uint32_t table = U32(data + 24);
  if (index < 0 || static_cast<uint32_t>(index) >= count) return false;
  // 64-bit arithmetic keeps a large index or table offset from wrapping past the size check.
  const uint64_t entryAt = static_cast<uint64_t>(table) + static_cast<uint64_t>(index) * 8;
  if (entryAt + 8 > dataSize) return false;
  const int32_t offset = I32(data + entryAt);
  const uint32_t itemSize = U32(data + entryAt + 4);
  // Offset 0 marks an absent item.
  if (offset == 0) return false;
  // For an entry at 40 with offset 24, the item starts at 64. Negative offsets are allowed as long
  // as the start stays inside the data.
  const int64_t start = static_cast<int64_t>(entryAt) + offset;
  if (start < 0 || static_cast<uint64_t>(start) + itemSize > dataSize) return false;
  *item = data + start;
  *size = itemSize;
  return true;
}

bool EventData::Record(const uint8_t** record, uint32_t* size) const {
  return Item(0, record, size) && *size >= kRecordHeader && HasTag(*record, *size, "#BES");
}

// Entries beyond the record's end are not counted.
int32_t EventData::GetCount() const {
  const uint8_t* record = nullptr;
  uint32_t size = 0;
  if (!Record(&record, &size)) return 0;
  const uint32_t count = U32(record + 12);
  const uint32_t table = U32(record + 16);
  // With no table, count is returned as is (0 above INT32_MAX), yet GetEntry then finds no entry.
  if (table == 0) return static_cast<int32_t>(count > INT32_MAX ? 0 : count);
  if (table > size) return 0;
  // With size 1000 and table 100, two 360-byte entries fit, so a count of 5 gives 2.
  const uint32_t fits = (size - table) / kEventEntrySize;
  return static_cast<int32_t>(count < fits ? count : fits);
}

const uint8_t* EventData::GetEntry(int32_t index) const {
  const uint8_t* record = nullptr;
  uint32_t size = 0;
  if (!Record(&record, &size) || index < 0 || index >= GetCount()) return nullptr;
  const uint32_t table = U32(record + 16);
  if (table == 0) return nullptr;
  const uint64_t at = table + static_cast<uint64_t>(index) * kEventEntrySize;
  if (at + kEventEntrySize > size) return nullptr;
  return record + at;
}

const uint8_t* EventData::GetResource(int32_t index) const {
  const uint8_t* item = nullptr;
  uint32_t size = 0;
  // Resource i is item i+1. Index -1 would reach the "#BES" record, which the "#EMB" check
  // rejects.
  if (index + 1 < 0 || !Item(index + 1, &item, &size)) return nullptr;
  return HasTag(item, size, "#EMB") ? item : nullptr;
}

uint32_t EventData::GetResourceSize(int32_t index) const {
  const uint8_t* item = nullptr;
  uint32_t size = 0;
  if (index + 1 < 0 || !Item(index + 1, &item, &size) || !HasTag(item, size, "#EMB")) return 0;
  return size;
}

const uint8_t* EventData::GetBattles(int32_t index, int32_t* count) const {
  *count = 0;
  const uint8_t* entry = GetEntry(index);
  const uint8_t* record = nullptr;
  uint32_t size = 0;
  if (entry == nullptr || !Record(&record, &size)) return nullptr;
  // The battle count sits at 348 and an offset at 352, counted from the entry's start.
  int32_t battles = I32(entry + 348);
  battles = battles < 0 ? 0 : (battles > kEventMaxBattles ? kEventMaxBattles : battles);
  const uint32_t offset = U32(entry + 352);
  if (offset == 0 || battles == 0) return nullptr;
  const uint64_t start = static_cast<uint64_t>(entry - record) + offset;
  if (start >= size) return nullptr;
  // Only whole 48-byte battles count: 100 bytes left allow 2.
  const auto fits = static_cast<int32_t>((size - start) / kEventBattleSize);
  *count = battles < fits ? battles : fits;
  return *count > 0 ? record + start : nullptr;
}

int32_t EventData::GetRuleCount(int32_t index, int32_t which) const {
  const uint8_t* entry = GetEntry(index);
  if (entry == nullptr) return 0;
  // Any nonzero which reads the opponent count.
  const int32_t count = I32(entry + (which == 0 ? 96 : 212));
  return count < 0 ? 0 : (count > kEventMaxRuleItems ? kEventMaxRuleItems : count);
}
