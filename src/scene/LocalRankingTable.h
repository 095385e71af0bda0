#pragma once
// One of the cabinet's own high-score lists: a sorted list of entries of fixed capacity that is
// stored as a backup block ("rnk"). This holds the list itself; reading, writing, sorting and
// the default entries join with the backup store.
#include <cstdint>

class RankingEntry {
 public:
  virtual ~RankingEntry() = default;
};

class LocalRankingTable {
 public:
  static constexpr uint32_t kVersion = 0x10000;
  static constexpr int32_t kBlockSize = 2048;
  static constexpr int kNameUnits = 13;  // 12 characters and the terminator

  // baseName: at most 12 characters are kept.
  LocalRankingTable(const char16_t* baseName, int32_t capacity);
  virtual ~LocalRankingTable();
  LocalRankingTable(const LocalRankingTable&) = delete;
  LocalRankingTable& operator=(const LocalRankingTable&) = delete;

  // A new list of the capacity with every place empty (an earlier list is cleared first).
  virtual void Init();
  // Deletes every entry and frees the list.
  virtual void Clear();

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

 private:
  uint32_t version_ = kVersion;
  int32_t blockSize_ = kBlockSize;
  char16_t baseName_[kNameUnits] = {};
  char16_t extension_[4] = u"rnk";
  RankingEntry** entries_ = nullptr;
  int32_t capacity_;
};
