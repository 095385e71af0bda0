#include "arcade/backup/BackupDriveCheck.h"

#include <cstring>

#include "arcade/backup/BackupNotices.h"
#include "arcade/backup/BackupStore.h"
#include "platform/system/DataDrive.h"
#include "platform/system/HostPath.h"

namespace {

using platform::DataDrive;
using platform::Drive;

constexpr char kDrive[] = "d:\\";
// Every file the store writes: generations of any record and their partial files.
constexpr char kStoredFiles[] = "d:\\*_??????????????.*";
// Matches no generation pattern, so no record ever takes it for one of its files.
constexpr char kProbeFile[] = "d:\\write-check.tmp";

std::string Reason(DataDrive& drive) { return BackupNotices::Reason(drive.LastError()); }

struct UnreadableFile {
  std::string* why;
};

// Stops at the first stored file that cannot be opened for reading.
bool ReadableVisitor(void* context, const char* name) {
  DataDrive& drive = Drive();
  const std::string path = std::string(kDrive) + name;
  const int file = drive.OpenRead(path.c_str());
  if (file != platform::kNoDriveFile) {
    drive.Close(file);
    return true;
  }
  *static_cast<UnreadableFile*>(context)->why =
      platform::MapGamePath(path.c_str()) + " cannot be read: " + Reason(drive);
  return false;
}

bool StoredFilesReadable(std::string* why) {
  UnreadableFile unreadable{why};
  why->clear();
  if (!Drive().Search(kStoredFiles, ReadableVisitor, &unreadable)) {
    *why = "it cannot be read: " + Reason(Drive());
    return false;
  }
  return why->empty();
}

bool FileCanBeMade(std::string* why) {
  DataDrive& drive = Drive();
  const int file = drive.Create(kProbeFile);
  if (file == platform::kNoDriveFile) {
    *why = "no file can be made in it: " + Reason(drive);
    return false;
  }
  static const char kProbe[] = "write check\n";
  const bool written =
      drive.Write(file, kProbe, sizeof(kProbe) - 1) == static_cast<int64_t>(sizeof(kProbe) - 1) &&
      drive.Flush(file);
  if (!written) *why = "a file cannot be written in it: " + Reason(drive);
  drive.Close(file);
  if (!drive.Remove(kProbeFile) && written) {
    *why = "a file cannot be removed from it: " + Reason(drive);
    return false;
  }
  return written;
}

bool HasRoom(uint32_t payloadSize, std::string* why) {
  uint64_t free = 0;
  if (!Drive().FreeBytes(kDrive, &free)) {
    *why = "its free space cannot be read: " + Reason(Drive());
    return false;
  }
  const uint64_t needed = static_cast<uint64_t>(payloadSize) + kBackupSpareBytes;
  if (free >= needed) return true;
  *why = std::to_string(free) + " bytes free, a save needs " + std::to_string(needed);
  return false;
}

}  // namespace

bool CheckBackupDrive(uint32_t payloadSize, std::string* why) {
  return StoredFilesReadable(why) && FileCanBeMade(why) && HasRoom(payloadSize, why);
}
