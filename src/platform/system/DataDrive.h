#pragma once
// The cabinet's writable data drive ("d:\", the backup folder of the path mapping) as the backup
// store uses it: free space, write-through files, atomic replacement, deletion and a search by a
// pattern with '?' wildcards. Paths are game paths. Tests install a drive of their own (one that
// stops writing part-way, say); null restores the host drive.
#include <cstdint>

namespace platform {

constexpr int kNoDriveFile = -1;
constexpr int kDrivePathUnits = 260;

class DataDrive {
 public:
  virtual ~DataDrive() = default;
  // Bytes available to the program on the drive of the folder; false when the query fails.
  virtual bool FreeBytes(const char* folder, uint64_t* bytes) = 0;
  // A new empty file (an existing one is truncated), or kNoDriveFile.
  virtual int Create(const char* path) = 0;
  // Bytes written at the end of the file, or -1.
  virtual int64_t Write(int file, const void* data, uint32_t size) = 0;
  // Waits until what was written is on the medium.
  virtual bool Flush(int file) = 0;
  virtual void Close(int file) = 0;
  // Renames from over to in one step (a reader sees the old file or the new one) and makes the
  // rename itself durable.
  virtual bool Replace(const char* from, const char* to) = 0;
  virtual bool Remove(const char* path) = 0;
  virtual int OpenRead(const char* path) = 0;
  virtual int64_t Size(int file) = 0;
  // Bytes read from the offset (fewer at the end), or -1.
  virtual int64_t Read(int file, void* buffer, uint32_t size, uint64_t offset) = 0;
  // Calls visit with the name (without folder) of every regular file in the pattern's folder
  // whose name matches its last part ('?' any one character, '*' any run of them, case ignored),
  // in directory order; visit returns false to stop. False when the folder cannot be read.
  using Visitor = bool (*)(void* context, const char* name);
  virtual bool Search(const char* pattern, Visitor visit, void* context) = 0;
  // The system error number (errno) of this drive's last failed call, so that a failure can be
  // named with its reason; 0 when the drive cannot tell.
  virtual int LastError() const { return 0; }
};

DataDrive& Drive();
void SetDataDrive(DataDrive* drive);

}  // namespace platform
