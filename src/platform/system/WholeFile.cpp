#include "platform/system/WholeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

FileWriteSteps hostSteps;
std::atomic<FileWriteSteps*> installedSteps{nullptr};

FileWriteSteps& Steps() {
  FileWriteSteps* steps = installedSteps.load(std::memory_order_acquire);
  return steps != nullptr ? *steps : hostSteps;
}

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Writes every byte; 0, or the error that stopped it (a write that takes nothing is a full disk).
int WriteAll(FileWriteSteps& steps, int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const int64_t written = steps.Write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// Writes the temporary file and puts it on the medium; 0 or the error.
int WriteTemporary(const std::string& temporary, const void* data, size_t size) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  FileWriteSteps& steps = Steps();
  int error = WriteAll(steps, fd, data, size);
  if (error == 0 && !steps.Sync(fd)) error = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The rename itself reaches the medium with its folder.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int64_t FileWriteSteps::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}

bool FileWriteSteps::Sync(int fd) { return ::fsync(fd) == 0; }

void SetFileWriteSteps(FileWriteSteps* steps) {
  installedSteps.store(steps, std::memory_order_release);
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* why) {
  // Named after this process, so two writers of one file never share a temporary file.
  const std::string temporary = path + ".part-" + std::to_string(::getpid());
  int error = WriteTemporary(temporary, data, size);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    if (why != nullptr) *why = std::strerror(error);
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

}  // namespace platform
