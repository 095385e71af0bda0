#pragma once
// A folder that belongs to one running program at a time: a lock file in it, held with flock
// for the rest of the process. The kernel lets the lock go when the process ends, whatever way
// it ends (a crash or SIGKILL included), so a folder is never left taken by a game that is gone.
#include <string>

namespace platform {

enum class FolderLock {
  kHeld,   // this process holds the folder now
  kTaken,  // another running process holds it
  kFailed  // the lock file cannot be made or locked; *why says why
};

// Takes the lock file `fileName` in `folder` (made when missing) and keeps it until the process
// ends. A second call for the same folder in one process answers kTaken as well.
FolderLock LockFolder(const std::string& folder, const char* fileName, std::string* why);

}  // namespace platform
