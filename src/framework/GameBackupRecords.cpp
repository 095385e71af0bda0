#include "framework/GameBackupRecords.h"

#include "arcade/backup/BackupGenerations.h"
#include "arcade/bookkeeping/BookkeepingRecord.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "scene/LocalRankingTable.h"

namespace {

// Every record keeps as many generations as the store's default (BackupGenerations).
const int32_t kKept = BackupGenerations().count;
constexpr uint32_t kRankingBytes = LocalRankingTable::kBlockSize;

}  // namespace

// The ranking tables' names are those of the game context's stored tables (GameContext.h).
const BackupRecordRoom kGameBackupRecords[kGameBackupRecordCount] = {
    {ConfigRecord::kBaseName, ConfigRecord::kExtension, ConfigRecord::kPayloadSize, kKept},
    {BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension, BookkeepingRecord::kPayloadSize,
     kKept},
    {u"localscore", u"rnk", kRankingBytes, kKept},
    {u"localtime", u"rnk", kRankingBytes, kKept},
    {u"localwins", u"rnk", kRankingBytes, kKept},
};

bool CheckGameBackupDrive(std::string* why) {
  return CheckBackupDrive(kGameBackupRecords, kGameBackupRecordCount, why);
}
