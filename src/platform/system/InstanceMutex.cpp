#include "platform/system/InstanceMutex.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/system/RunDirectory.h"

namespace platform {
namespace {

// The lock descriptors live as long as the process: the mutex is released when it ends.
constexpr int kMaxMutexes = 16;

struct HeldMutex {
  std::string path;
  int descriptor = -1;
};

std::mutex tableLock;
HeldMutex heldMutexes[kMaxMutexes];

}  // namespace

MutexHandle CreateMutex(const char16_t* name, bool* alreadyExists) {
  if (alreadyExists != nullptr) *alreadyExists = false;
  const std::string path = RunFilePath(name, ".lock");
  if (path.empty()) return 0;
  std::lock_guard<std::mutex> hold(tableLock);
  // flock conflicts even inside one process, so a name held here already reports as existing.
  for (int i = 0; i < kMaxMutexes; ++i) {
    if (heldMutexes[i].descriptor >= 0 && heldMutexes[i].path == path) {
      if (alreadyExists != nullptr) *alreadyExists = true;
      return static_cast<MutexHandle>(i + 1);
    }
  }
  int slot = 0;
  while (slot < kMaxMutexes && heldMutexes[slot].descriptor >= 0) ++slot;
  if (slot == kMaxMutexes) return 0;
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return 0;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(descriptor);
    if (error != EWOULDBLOCK) return 0;
    // Another process holds it. The handle names no lock of ours: the caller only needs to
    // know that the name is taken.
    if (alreadyExists != nullptr) *alreadyExists = true;
    return static_cast<MutexHandle>(kMaxMutexes + 1);
  }
  heldMutexes[slot].path = path;
  heldMutexes[slot].descriptor = descriptor;
  return static_cast<MutexHandle>(slot + 1);
}

bool MutexHeldElsewhere(const char16_t* name) {
  const std::string path = RunFilePath(name, ".lock");
  if (path.empty()) return false;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return false;  // never made: nobody holds it
  // A shared lock is refused only while a holder has its exclusive one; ours goes at once.
  const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(descriptor);
  return held;
}

void CloseMutex(MutexHandle mutex) {
  std::lock_guard<std::mutex> hold(tableLock);
  if (mutex == 0 || mutex > kMaxMutexes) return;
  HeldMutex& held = heldMutexes[mutex - 1];
  if (held.descriptor < 0) return;
  close(held.descriptor);  // the lock file stays; the next holder locks it again
  held.descriptor = -1;
  held.path.clear();
}

}  // namespace platform
