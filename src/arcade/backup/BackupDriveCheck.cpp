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

// The room a file of the given bytes takes on the drive.
uint64_t WholeBlocks(uint64_t bytes) {
  return (bytes + kDriveBlockBytes - 1) / kDriveBlockBytes * kDriveBlockBytes;
}

// The room a backup file of the payload takes: its header and payload in whole blocks.
uint64_t FileRoom(uint32_t payloadSize) {
  return WholeBlocks(static_cast<uint64_t>(payloadSize) + kBackupHeaderSize);
}

// The room of every generation the store keeps of the record.
uint64_t KeptRoom(const BackupRecordRoom& record) {
  if (record.generations <= 0) return 0;
  return static_cast<uint64_t>(record.generations) * FileRoom(record.payloadSize);
}

// The worst moment of a run: every record holds the generations the store keeps of it, and one
// of them saves once more. A save asks its payload + the spare bytes free, and a pruned save
// writes its new file before it deletes the oldest, so the new file comes beside the kept ones.
// A save that does not prune leaves no more than that either: the first save of a record that
// has no valid file, and a record read again and written under the current time, whose
// future-dated file goes once it is written. So the room for every save is the kept generations
// of every record + the greatest payload + the spare bytes.
uint64_t RoomForEverySave(const BackupRecordRoom* records, int32_t count) {
  uint64_t files = 0;
  uint64_t margin = 0;
  for (int32_t i = 0; i < count; ++i) {
    files += KeptRoom(records[i]);
    const uint64_t save = static_cast<uint64_t>(records[i].payloadSize) + kBackupSpareBytes;
    if (save > margin) margin = save;
  }
  return files + margin;
}

struct TakenRoom {
  uint64_t fileRoom;  // of one generation of the record
  uint64_t bytes = 0;
};

// Each stored file counts in whole blocks, up to the room of one generation: the record's share is
// its kept generations, and what a larger (damaged) file takes beyond that is not part of it.
bool TakenRoomVisitor(void* context, const char* name) {
  TakenRoom* taken = static_cast<TakenRoom*>(context);
  DataDrive& drive = Drive();
  const std::string path = std::string(kDrive) + name;
  const int file = drive.OpenRead(path.c_str());
  if (file == platform::kNoDriveFile) return true;
  const int64_t size = drive.Size(file);
  drive.Close(file);
  if (size <= 0) return true;
  const uint64_t room = WholeBlocks(static_cast<uint64_t>(size));
  taken->bytes += room < taken->fileRoom ? room : taken->fileRoom;
  return true;
}

// The room the record's stored generations already take of its share: at most its kept
// generations, since the record's first read deletes the older files.
uint64_t RoomTaken(const BackupRecordRoom& record) {
  const std::string pattern = BackupStore::GenerationPattern(record.base, record.extension);
  if (pattern.empty()) return 0;
  TakenRoom taken{FileRoom(record.payloadSize)};
  if (!Drive().Search(pattern.c_str(), TakenRoomVisitor, &taken)) return 0;
  const uint64_t kept = KeptRoom(record);
  return taken.bytes < kept ? taken.bytes : kept;
}

bool HasRoom(const BackupRecordRoom* records, int32_t count, std::string* why) {
  uint64_t free = 0;
  if (!Drive().FreeBytes(kDrive, &free)) {
    *why = "its free space cannot be read: " + Reason(Drive());
    return false;
  }
  uint64_t needed = RoomForEverySave(records, count);
  for (int32_t i = 0; i < count; ++i) needed -= RoomTaken(records[i]);
  if (free >= needed) return true;
  *why = std::to_string(free) + " bytes free, a save of every record needs " +
         std::to_string(needed);
  return false;
}

}  // namespace

bool CheckBackupDrive(const BackupRecordRoom* records, int32_t count, std::string* why) {
  return StoredFilesReadable(why) && FileCanBeMade(why) && HasRoom(records, count, why);
}
