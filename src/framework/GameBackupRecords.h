#pragma once
// The records the game saves in its backup folder, in the order a first start saves them: the
// settings, the bookkeeping and the stored local ranking tables (score, time, wins). The start-up
// check of the folder asks room for these; a record left off the list would find no room kept
// for its generations, and its saves would fail once the others had filled the folder.
#include <cstdint>
#include <string>

#include "arcade/backup/BackupDriveCheck.h"

constexpr int32_t kGameBackupRecordCount = 5;
extern const BackupRecordRoom kGameBackupRecords[kGameBackupRecordCount];

// The start-up check of the backup folder (CheckBackupDrive) for the game's own records.
bool CheckGameBackupDrive(std::string* why);
