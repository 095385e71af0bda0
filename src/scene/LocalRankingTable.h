#pragma once
// One of the cabinet's own high-score lists: a sorted list of entries of fixed capacity, stored
// as a backup block of 2048 bytes ("rnk"): the version, the entry count and the entries. The
// kind of list decides the entries it reads and its default entries.
#include <cstdint>
#include <string>

#include "arcade/backup/BackupGenerations.h"
#include "arcade/backup/HeldRecord.h"
#include "core/BinaryStream.h"
#include "scene/RankingEntries.h"

class LocalRankingTable : public HeldRecord {
 public:
  static constexpr uint32_t kVersion = 0x10000;
  static constexpr int32_t kBlockSize = 2048;
  static constexpr int kNameUnits = 13;  // 12 characters and the terminator

  // baseName: at most 12 characters are kept.
  LocalRankingTable(const char16_t* baseName, int32_t capacity);
  virtual ~LocalRankingTable();
  LocalRankingTable(const LocalRankingTable&) = delete;
  LocalRankingTable& operator=(const LocalRankingTable&) = delete;

  // The block: version, entry count, entries. 1 written, 0 the block is full.
  virtual int32_t Serialize(BinaryStream& writer) const;
  // 1 read; 0 for another version, more entries than places or data that ends early, and then
  // nothing of the block is kept (the list is empty).
  virtual int32_t Deserialize(BinaryStream& reader);
  // A new list of the capacity with every place empty (an earlier list is cleared first).
  virtual void Init();
  // Deletes every entry and frees the list.
  virtual void Clear();
  // Inserts the table's default entries.
  virtual void FillDefaults() {}

  // 1 saved as a new generation (pruned to three), 0 failed: the table is then held, saved
  // with its next entry or at the end of the run.
  int32_t Save();
  // 1 loaded from the newest valid generation, 0 when there is none or it does not read.
  int32_t Load();
  // What Reload found on the drive.
  enum class Reloaded {
    kRead,       // the newest valid generation is in the list
    kKept,       // the list stays as it is (see Reload)
    kNoneValid,  // no stored table, or none that reads: the defaults are the caller's to fill
  };
  // Load for a table the cabinet may already play with (the loading at every boot). A held
  // table is saved instead (its entries are newer than the drive's) and kept. A table whose
  // newest stored file cannot be read, with no valid one newer, is kept too: saving anything in
  // its place would outrank the operator's table on that file, and a table in use (IsInUse)
  // is not given an older generation either, nor when that file is damaged: the store deletes
  // it, and the table is saved again at once (held when it cannot be). The store says which
  // file it could not read or found damaged.
  Reloaded Reload();

  // The place an entry would get, or -1 when it would fall off the list.
  int32_t FindPlace(const RankingEntry& entry) const;
  // Inserts a copy at a place: the last entry drops off and the ones from the place move down.
  // The place, or -1 when it is outside the list (or the copy cannot be made).
  int32_t InsertAt(const RankingEntry& entry, int32_t place);
  int32_t Insert(const RankingEntry& entry) { return InsertAt(entry, FindPlace(entry)); }

  const char16_t* GetBaseName() const { return baseName_; }
  const char16_t* GetExtension() const { return extension_; }
  uint32_t GetVersion() const { return version_; }
  int32_t GetBlockSize() const { return blockSize_; }
  int32_t GetCapacity() const { return capacity_; }
  bool HasList() const { return entries_ != nullptr; }
  // Entries up to the first empty place.
  int32_t GetCount() const;
  RankingEntry* GetEntry(int32_t index) const;
  // Puts an entry (owned by the table from then on) at a place of the list; false without a
  // list or outside it. An entry already there is deleted.
  bool SetEntry(int32_t index, RankingEntry* entry);

 protected:
  // An empty entry of the table's kind, for reading.
  virtual RankingEntry* NewEntry() const { return nullptr; }

  bool SaveAgain() override { return Save() != 0; }
  std::string RecordName() const override;
  std::string DescribeLoss() const override {
    return StoredFilesGone() ? "its entries" : "its new entries";
  }

 private:
  // The newest valid generation into the list; inUse as BackupStore::ReadNewest takes it.
  Reloaded Read(bool inUse);

  uint32_t version_ = kVersion;
  int32_t blockSize_ = kBlockSize;
  char16_t baseName_[kNameUnits] = {};
  char16_t extension_[4] = u"rnk";
  RankingEntry** entries_ = nullptr;
  int32_t capacity_;
  BackupGenerations generations_;
};

// The score table ("localscore") and the wins table ("localwins").
class ScoreRankingTable : public LocalRankingTable {
 public:
  enum Kind { kScores, kWins };
  ScoreRankingTable(const char16_t* baseName, Kind kind)
      : LocalRankingTable(baseName, 20), kind_(kind) {}
  void FillDefaults() override;

 protected:
  RankingEntry* NewEntry() const override { return new ScoreEntry(); }

 private:
  Kind kind_;
};

// The trial time table ("localtime").
class TimeRankingTable : public LocalRankingTable {
 public:
  explicit TimeRankingTable(const char16_t* baseName) : LocalRankingTable(baseName, 20) {}
  void FillDefaults() override;

 protected:
  RankingEntry* NewEntry() const override { return new TimeEntry(); }
};

// The character usage table ("localusage"), rebuilt from the bookkeeping and never stored.
class UsageRankingTable : public LocalRankingTable {
 public:
  explicit UsageRankingTable(const char16_t* baseName) : LocalRankingTable(baseName, 19) {}

 protected:
  RankingEntry* NewEntry() const override { return new UsageEntry(); }
};
