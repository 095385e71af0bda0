#pragma once
// The bookkeeping that a cabinet's backup folder holds, read as the next start of the game reads
// it.
#include <cstdint>
#include <string>

#include "arcade/bookkeeping/BookkeepingRecord.h"
#include "platform/system/HostPath.h"

// A counter of the stored totals, or 0xFFFFFFFF when no bookkeeping file of the folder reads.
// Loading writes the defaults into a folder without one: read a folder no game runs on.
inline uint32_t StoredCounter(const std::string& folder, BookkeepingCounter counter) {
  const std::string kept = platform::Paths().backupRoot;
  platform::Paths().backupRoot = folder;
  BookkeepingRecord stored;
  const bool read = stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1;
  platform::Paths().backupRoot = kept;
  return read ? stored.totals.counters[counter] : 0xFFFFFFFFu;
}

inline uint32_t StoredCoins1P(const std::string& folder) { return StoredCounter(folder, kCoins1P); }
