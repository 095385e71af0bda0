#include "arcade/backup/BackupDriveCheck.h"

#include <cstring>

#include "arcade/backup/BackupFileHeader.h"
#include "arcade/backup/BackupNotices.h"
#include "arcade/backup/BackupStore.h"
#include "platform/system/DataDrive.h"
#include "platform/system/HostPath.h"
#include "platform/system/ProcessId.h"

namespace {

using platform::DataDrive;
using platform::Drive;

constexpr char kDrive[] = "d:\\";
// Every file the store writes: generations of any record and their partial files.
constexpr char kStoredFiles[] = "d:\\*_??????????????.*";
// A file takes whole blocks of the drive. DataDrive does not tell their size: 4 KiB is assumed,
// the block of ext4 and of tmpfs (a page); a drive of larger blocks fills up sooner than this.
constexpr uint64_t kDriveBlockBytes = 4096;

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

// The probe file of this process: two checks of one folder at the same moment must not make,
// write and remove the same file, or one finds its probe gone and fails. Its name has no "_", so
// it matches no generation pattern.
std::string ProbeFile() {
  return "d:\\write-check-" + std::to_string(platform::ProcessId()) + ".tmp";
}

bool FileCanBeMade(std::string* why) {
  DataDrive& drive = Drive();
  const std::string probe = ProbeFile();
  const int file = drive.Create(probe.c_str());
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
  if (!drive.Remove(probe.c_str()) && written) {
    *why = "a file cannot be removed from it: " + Reason(drive);
    return false;
  }
  return written;
}

// The room a backup file of the payload takes: its header and payload in whole blocks.
uint64_t FileRoom(uint32_t payloadSize) {
  const uint64_t bytes = static_cast<uint64_t>(payloadSize) + kBackupHeaderSize;
  return (bytes + kDriveBlockBytes - 1) / kDriveBlockBytes * kDriveBlockBytes;
}

// Each save asks its payload + the spare bytes free at its moment, and the files saved before it
// have taken their room by then. Whatever the order of the saves, the last one finds the files
// of all the others: the room for every save is the greatest of the others' files + its own
// payload + the spare bytes.
uint64_t RoomForEverySave(const uint32_t* payloadSizes, int32_t count) {
  uint64_t files = 0;
  for (int32_t i = 0; i < count; ++i) files += FileRoom(payloadSizes[i]);
  uint64_t needed = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t last = files - FileRoom(payloadSizes[i]) + payloadSizes[i] + kBackupSpareBytes;
    if (last > needed) needed = last;
  }
  return needed;
}

bool HasRoom(const uint32_t* payloadSizes, int32_t count, std::string* why) {
  uint64_t free = 0;
  if (!Drive().FreeBytes(kDrive, &free)) {
    *why = "its free space cannot be read: " + Reason(Drive());
    return false;
  }
  const uint64_t needed = RoomForEverySave(payloadSizes, count);
  if (free >= needed) return true;
  *why = std::to_string(free) + " bytes free, a save of every record needs " +
         std::to_string(needed);
  return false;
}

}  // namespace

bool CheckBackupDrive(const uint32_t* payloadSizes, int32_t count, std::string* why) {
  return StoredFilesReadable(why) && FileCanBeMade(why) && HasRoom(payloadSizes, count, why);
}
