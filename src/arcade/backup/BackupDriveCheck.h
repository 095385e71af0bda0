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

// True when a file can be made in the folder, there is room for a save of every record whose
// payload sizes are listed (each in turn, the files of the others saved before it) and every
// stored generation (and partial file) can be read. Otherwise *why says what is wrong, for
// example "no file can be made in it: Read-only file system".
bool CheckBackupDrive(const uint32_t* payloadSizes, int32_t count, std::string* why);
