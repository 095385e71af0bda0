#pragma once
// How many generations of a record the store keeps (3 for every record of the program), and the
// working list of the generation files found for one call.
#include <cstdint>

#include "platform/system/DataDrive.h"

struct BackupGenerations {
  virtual ~BackupGenerations() = default;
  int32_t count = 3;
};

enum BackupEntryState : int32_t {
  kBackupKeep = 0,
  kBackupDeleted = 1,
  kBackupToDelete = 2,
};

struct BackupGenerationEntry {
  char path[platform::kDrivePathUnits];  // "d:\" and the found name
  uint64_t stamp;                        // 0: unparsed
  int32_t state;                         // BackupEntryState
  int32_t damaged;                       // a BackupDamage: read and rejected by the checks
};
