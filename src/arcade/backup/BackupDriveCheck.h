#pragma once
// The start-up check of the backup drive. A folder the game cannot write in loses every coin and
// setting of the run, and a stored file it cannot read would be outranked by factory settings,
// while the game plays on as if all were well; the launcher stops instead, naming the folder or
// the file and the reason, so that the operator mends the folder before the cabinet takes coins.
#include <cstdint>
#include <string>

// True when a file can be made in the folder, there is room for a generation of the given
// payload size and every stored generation (and partial file) can be read. Otherwise *why says
// what is wrong, for example "no file can be made in it: Read-only file system".
bool CheckBackupDrive(uint32_t payloadSize, std::string* why);
