/*
 * Opens host files by game path and moves whole blocks with pread and pwrite. These leave the file
 * offset alone, and the loops run until every byte is moved.
 */
#include "platform/system/HostFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/system/HostPath.h"

namespace platform {

int OpenHostFile(const char* gamePath, FileAccess access) {
  const std::string path = MapGamePath(gamePath);
  if (path.empty()) return kInvalidFile;
  int file;
  // A signal during open retries instead of failing.
  do {
    file = access == FileAccess::kWrite
               ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
               : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return kInvalidFile;
  struct stat info;
  // A folder can be opened read-only, so it is closed and refused here.
  if (::fstat(file, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(file);
    return kInvalidFile;
  }
  // This is only a read-ahead hint, and its result is ignored.
  if (access == FileAccess::kRead) ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

void CloseHostFile(int file) {
  if (file != kInvalidFile) ::close(file);
}

int64_t HostFileSize(int file) {
  struct stat info;
  if (::fstat(file, &info) != 0) return -1;
  return info.st_size;
}

int64_t ReadHostFileAt(int file, void* buffer, uint32_t size, uint64_t offset) {
  uint32_t done = 0;
  while (done < size) {
    const ssize_t moved = ::pread(file, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return -1;
    // End of file ends the loop with the partial count: asking for 100 bytes at offset 950 of a
    // 1000-byte file gives 50.
    if (moved == 0) break;
    done += static_cast<uint32_t>(moved);
  }
  return done;
}

int64_t WriteHostFileAt(int file, const void* data, uint32_t size, uint64_t offset) {
  uint32_t done = 0;
  while (done < size) {
    const ssize_t moved = ::pwrite(file, static_cast<const char*>(data) + done, size - done,
                                   static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    // A write that moves nothing is a failure, not a reason to loop again.
    if (moved <= 0) return -1;
    done += static_cast<uint32_t>(moved);
  }
  return done;
}

}  // namespace platform
