#pragma once
// A folder that belongs to one running program at a time: a lock file in it, held with flock
// for the rest of the process. The kernel lets the lock go when the process ends, whatever way
// it ends (a crash or SIGKILL included), so a folder is never left taken by a game that is gone.
//
// A lock binds the lock file, not its path: a folder removed (rm -rf) or replaced by a copy while
// the holder runs leaves it holding a file that is no longer there, and a second program could
// take the folder anew. The holder asks LockStillStands before it writes into the folder, and
// takes the folder again with LockFolderAgain when it is not.
#include <string>

namespace platform {

enum class FolderLock {
  kHeld,   // this process holds the folder now
  kTaken,  // another running process holds it
  kFailed  // the lock file cannot be made, opened or locked; *why says why
};

// Takes the lock file `fileName` in `folder` (made when missing) and keeps it until the process
// ends. A second call for the same folder in one process answers kTaken as well.
FolderLock LockFolder(const std::string& folder, const char* fileName, std::string* why);

// False when this process holds the lock file of the folder and the path no longer leads to it:
// the folder or the lock file is gone, or another file stands there now. True while it does, and
// when this process took no lock there (or a failure other than a missing path hides it). One
// stat of the lock file's path.
bool LockStillStands(const std::string& folder, const char* fileName);

// Takes the folder again after LockStillStands found its lock file gone: the old lock file is let
// go, and the lock file at the path is made and locked as LockFolder does. The folder itself must
// be there.
FolderLock LockFolderAgain(const std::string& folder, const char* fileName, std::string* why);

}  // namespace platform
