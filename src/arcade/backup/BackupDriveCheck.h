#pragma once
// The start-up check of the backup drive. A folder the game cannot write in loses every coin and
// setting of the run, and a stored file it cannot read would be outranked by factory settings,
// while the game plays on as if all were well; the launcher stops instead, naming the folder or
// the file and the reason, so that the operator mends the folder before the cabinet takes coins.
#include <cstdint>
#include <string>

// The lock file that makes a backup folder one running game's (platform/system/FolderLock.h).
// Its name has no "_", so it matches no record's generation pattern (base_??????????????.ext) nor
// the stored files the check reads: no record and no check takes it for a backup file.
constexpr char kBackupFolderLockName[] = "in-use.lock";

// A record the game saves through the backup store, as the check counts its room: the names of
// its generation files (base_<stamp>.ext), the payload of one save and the generations the store
// keeps of it.
struct BackupRecordRoom {
  const char16_t* base;
  const char16_t* extension;
  uint32_t payloadSize;
  int32_t generations;
};

// True when a file can be made in the folder, every stored generation (and partial file) can be
// read, and there is room for the listed records: each holding the generations the store keeps
// of it, and one more save beside them. The files the records already have there count toward
// their share. Otherwise *why says what is wrong, for example "no file can be made in it:
// Read-only file system".
bool CheckBackupDrive(const BackupRecordRoom* records, int32_t count, std::string* why);
