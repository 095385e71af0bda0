/*
 * Keeps a ranking list as an array of owned entry pointers, filled from the front with the empty
 * places null, and stores it through the backup store as a block of version, count and entries.
 * Init and Clear make and free the array. FindPlace and InsertAt keep the order by asking each
 * entry whether it stays above a new one. Save and Read move the list to and from the newest
 * generation on the drive, and Reload chooses between reading it, keeping the list in memory and
 * leaving the defaults to the caller. Each table kind supplies its blank entries for reading and
 * its default list.
 */
#include "scene/LocalRankingTable.h"

#include <cstring>

#include "arcade/backup/BackupStore.h"
#include "core/AlignedBuffer.h"

namespace {

// The twenty names that head every default table.
constexpr const char16_t* kDefaultNames[20] = {
    u"ＭＯＲ", u"ＢＥＫ", u"ＶＸ４", u"ＴＡＴ", u"ＡＫＡ", u"ＵＴＡ", u"ＭＥＮ",
    u"ＩＫＯ", u"ＫＯＮ", u"ＩＩＲ", u"Ｕ．Ｏ", u"ＢＯＥ", u"ＴＥＩ", u"ＲＵＫ",
    u"ＡＡＮ", u"ＯＡＴ", u"ＵＫＩ", u"ＢＡＴ", u"ＴＬＥ", u"ＷＯ．",
};
// Character of each default entry by place for the score kind; the wins kind takes the next table.
constexpr int32_t kScoreCharacters[20] = {15, 2, 6, 0, 12, 3, 14, 13, 1, 11,
                                          10, 13, 5, 4, 12, 9, 15, 7, 8, 14};
constexpr int32_t kWinsCharacters[20] = {11, 9, 7, 0, 1, 12, 3, 6, 4, 5,
                                         10, 2, 15, 14, 13, 8, 2, 7, 12, 6};

}  // namespace

// A capacity below one gives no places; the name stays terminated because baseName_ starts zeroed
// and at most kNameUnits - 1 units are copied.
LocalRankingTable::LocalRankingTable(const char16_t* baseName, int32_t capacity)
    : capacity_(capacity > 0 ? capacity : 0) {
  for (int i = 0; i < kNameUnits - 1 && baseName != nullptr && baseName[i] != 0; ++i) {
    baseName_[i] = baseName[i];
  }
}

LocalRankingTable::~LocalRankingTable() { LocalRankingTable::Clear(); }

void LocalRankingTable::Init() {
  Clear();
  // A zero capacity still gets one slot, so the list exists (HasList) but has no usable place.
  entries_ = new RankingEntry*[capacity_ > 0 ? capacity_ : 1]();
}

void LocalRankingTable::Clear() {
  if (entries_ == nullptr) return;
  for (int32_t i = 0; i < capacity_; ++i) delete entries_[i];
  delete[] entries_;
  entries_ = nullptr;
}

int32_t LocalRankingTable::GetCount() const {
  int32_t count = 0;
  while (entries_ != nullptr && count < capacity_ && entries_[count] != nullptr) ++count;
  return count;
}

RankingEntry* LocalRankingTable::GetEntry(int32_t index) const {
  if (entries_ == nullptr || index < 0 || index >= capacity_) return nullptr;
  return entries_[index];
}

bool LocalRankingTable::SetEntry(int32_t index, RankingEntry* entry) {
  if (entries_ == nullptr || index < 0 || index >= capacity_) return false;
  delete entries_[index];
  entries_[index] = entry;
  return true;
}

int32_t LocalRankingTable::Serialize(BinaryStream& writer) const {
  const int32_t count = GetCount();
  // The bitwise & writes both header words; the entry loop then stops at the first entry that does
  // not fit.
  int32_t ok = writer.WriteInt32(static_cast<int32_t>(version_)) & writer.WriteInt32(count);
  for (int32_t i = 0; i < count && ok != 0; ++i) ok &= entries_[i]->Serialize(writer);
  return ok;
}

int32_t LocalRankingTable::Deserialize(BinaryStream& reader) {
  // The list is emptied before reading, so no entries of the earlier list remain beside the ones
  // read.
  Init();
  int32_t version = 0;
  int32_t count = 0;
  if (entries_ == nullptr || reader.ReadInt32(version) == 0 ||
      static_cast<uint32_t>(version) != kVersion || reader.ReadInt32(count) == 0 || count < 0 ||
      count > capacity_) {
    Init();
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    RankingEntry* entry = NewEntry();
    if (entry == nullptr || entry->Deserialize(reader) == 0) {
      delete entry;
      Init();  // a block that fails part-way is dropped whole
      return 0;
    }
    entries_[i] = entry;
  }
  return 1;
}

int32_t LocalRankingTable::Save() {
  // The block is always blockSize_ bytes: a list that does not fit fails in Serialize, before any
  // file is written.
  AlignedBuffer buffer(blockSize_);
  if (buffer.Data() == nullptr) return 0;
  BinaryStream writer(buffer.Data(), blockSize_, BinaryStreamMode::kWrite);
  if (Serialize(writer) == 0) return 0;
  if (BackupStore::Write(buffer.Data(), generations_, baseName_, extension_,
                         static_cast<uint32_t>(blockSize_), true) != kBackupWritten) {
    // The entry lives on in memory only: it is kept, not dropped with the failed file.
    NoteSaveFailed();
    return 0;
  }
  NoteStored();
  return 1;
}

std::string LocalRankingTable::RecordName() const {
  return BackupStore::RecordName(baseName_, extension_);
}

int32_t LocalRankingTable::Load() { return Read(false) == Reloaded::kRead ? 1 : 0; }

LocalRankingTable::Reloaded LocalRankingTable::Reload() {
  // A held table's entries are newer than any stored file, so they are written instead of reading
  // an older one.
  if (IsHeld()) {
    Save();
    return Reloaded::kKept;
  }
  return Read(IsInUse());
}

LocalRankingTable::Reloaded LocalRankingTable::Read(bool inUse) {
  AlignedBuffer buffer(blockSize_);
  if (buffer.Data() == nullptr) return Reloaded::kKept;
  uint32_t length = 0;
  const int32_t result =
      BackupStore::ReadNewest(extension_, buffer.Data(), generations_, baseName_,
                              static_cast<uint32_t>(blockSize_), &length, nullptr, inUse);
  // A file error keeps the list; a damaged file in use is replaced by saving at once; any other
  // result but a read, or a block that does not deserialize, leaves the defaults to the caller.
  if (result == kBackupFileError) return Reloaded::kKept;
  if (result == kBackupDamagedInUse) {
    // The damaged newest file is gone: the entries in use are saved again at once, or held.
    Save();
    return Reloaded::kKept;
  }
  if (result != kBackupRead) return Reloaded::kNoneValid;
  BinaryStream reader(buffer.Data(), blockSize_, BinaryStreamMode::kRead);
  if (Deserialize(reader) == 0) return Reloaded::kNoneValid;
  NoteStored();
  return Reloaded::kRead;
}

int32_t LocalRankingTable::FindPlace(const RankingEntry& entry) const {
  int32_t place = GetCount();
  while (place > 0 && !entries_[place - 1]->StaysAbove(entry)) --place;
  return place < capacity_ ? place : -1;
}

int32_t LocalRankingTable::InsertAt(const RankingEntry& entry, int32_t place) {
  if (entries_ == nullptr || place < 0 || place >= capacity_) return -1;
  RankingEntry* copy = entry.Clone();
  if (copy == nullptr) return -1;
  // The last place is freed because its pointer is overwritten by the shift; when the place is the
  // last one, the copy simply takes its slot.
  delete entries_[capacity_ - 1];
  for (int32_t i = capacity_ - 1; i > place; --i) entries_[i] = entries_[i - 1];
  entries_[place] = copy;
  return place;
}

void ScoreRankingTable::FillDefaults() {
  for (int32_t i = 0; i < 20; ++i) {
    const bool wins = kind_ == kWins;
    // Wins defaults are 3 for the first three places and 2 after; score defaults fall by 2000 from
    // 50000 at place 0 to 12000 at place 19.
    const int32_t value = wins ? (i < 3 ? 3 : 2) : 50000 - 2000 * i;
    Insert(ScoreEntry(wins ? kWinsCharacters[i] : kScoreCharacters[i], kDefaultNames[i], value, 0));
  }
}

void TimeRankingTable::FillDefaults() {
  // Time values run from 20 at place 0 down to 1 at place 19, each with score 100, and the
  // character cycles through 0 to 15, so places 16 to 19 take 0 to 3 again.
  for (int32_t i = 0; i < 20; ++i) Insert(TimeEntry(i % 16, kDefaultNames[i], 20 - i, 100, 0));
}
