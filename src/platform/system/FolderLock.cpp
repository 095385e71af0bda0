#include "platform/system/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace platform {

FolderLock LockFolder(const std::string& folder, const char* fileName, std::string* why) {
  const std::string path = folder + "/" + fileName;
  // Not inherited by programs the game starts: the lock goes with the game alone. Opened for
  // reading only (flock needs no more): a file held open for writing keeps the operator from
  // remounting the backup folder's file system read-only while the game runs.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  const int createError = errno;
  // A lock file left from an earlier run on media that became read-only is locked all the same.
  if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    if (why != nullptr) {
      *why = std::string("no file can be made in it: ") + std::strerror(createError);
    }
    return FolderLock::kFailed;
  }
  // flock, not fcntl: an fcntl lock would go when any descriptor of the file is closed in this
  // process, and it does not conflict with a second lock taken within the same process.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return FolderLock::kHeld;  // kept open
  const int error = errno;
  ::close(descriptor);
  if (error == EWOULDBLOCK) return FolderLock::kTaken;
  if (why != nullptr) *why = std::string("it cannot be locked: ") + std::strerror(error);
  return FolderLock::kFailed;
}

}  // namespace platform
