#include "scene/LocalRankingTable.h"

LocalRankingTable::LocalRankingTable(const char16_t* baseName, int32_t capacity)
    : capacity_(capacity > 0 ? capacity : 0) {
  for (int i = 0; i < kNameUnits - 1 && baseName != nullptr && baseName[i] != 0; ++i) {
    baseName_[i] = baseName[i];
  }
}

LocalRankingTable::~LocalRankingTable() { LocalRankingTable::Clear(); }

void LocalRankingTable::Init() {
  Clear();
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
