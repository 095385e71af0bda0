#include "platform/system/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A lock this process holds: its file's path, its descriptor, and the file it locks.
struct HeldLock {
  std::string path;
  int descriptor;
  dev_t device;
  ino_t inode;
};

// Never destroyed: a save at the very end of the process may still ask for its folder's lock.
std::vector<HeldLock>& HeldLocks() {
  static std::vector<HeldLock>* held = new std::vector<HeldLock>;
  return *held;
}

HeldLock* FindHeld(const std::string& path) {
  for (HeldLock& lock : HeldLocks()) {
    if (lock.path == path) return &lock;
  }
  return nullptr;
}

std::string LockPath(const std::string& folder, const char* fileName) {
  return folder + "/" + fileName;
}

// Why the lock file cannot be opened. A folder that takes no new file keeps the words of the
// file it cannot make; a lock file that is there and will not open (another user's) is named.
std::string OpenFailure(const std::string& path, int createError, int openError) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    return std::string("no file can be made in it: ") + std::strerror(createError);
  }
  return "its lock file " + path + " cannot be opened: " + std::strerror(openError);
}

}  // namespace

FolderLock LockFolder(const std::string& folder, const char* fileName, std::string* why) {
  const std::string path = LockPath(folder, fileName);
  // Not inherited by programs the game starts: the lock goes with the game alone. Opened for
  // reading only (flock needs no more): a file held open for writing keeps the operator from
  // remounting the backup folder's file system read-only while the game runs.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  const int createError = errno;
  // A lock file left from an earlier run on media that became read-only is locked all the same.
  if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    const int openError = errno;
    if (why != nullptr) *why = OpenFailure(path, createError, openError);
    return FolderLock::kFailed;
  }
  // flock, not fcntl: an fcntl lock would go when any descriptor of the file is closed in this
  // process, and it does not conflict with a second lock taken within the same process.
  struct stat info;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &info) == 0) {
    HeldLocks().push_back({path, descriptor, info.st_dev, info.st_ino});  // kept open
    return FolderLock::kHeld;
  }
  const int error = errno;
  ::close(descriptor);
  if (error == EWOULDBLOCK) return FolderLock::kTaken;
  if (why != nullptr) *why = std::string("it cannot be locked: ") + std::strerror(error);
  return FolderLock::kFailed;
}

bool LockStillStands(const std::string& folder, const char* fileName) {
  const std::string path = LockPath(folder, fileName);
  const HeldLock* lock = FindHeld(path);
  if (lock == nullptr) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno != ENOENT && errno != ENOTDIR;
  return info.st_dev == lock->device && info.st_ino == lock->inode;
}

FolderLock LockFolderAgain(const std::string& folder, const char* fileName, std::string* why) {
  const std::string path = LockPath(folder, fileName);
  std::vector<HeldLock>& held = HeldLocks();
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i].path != path) continue;
    // The file it locks is out of the folder: keeping it would hold nothing.
    ::close(held[i].descriptor);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  return LockFolder(folder, fileName, why);
}

}  // namespace platform
