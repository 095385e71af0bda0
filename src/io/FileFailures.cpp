/*
 * Keeps one path, the latest failure, in a fixed buffer behind one lock: noting overwrites it,
 * reading copies it out, and clearing empties it.
 */
#include "io/FileFailures.h"

#include <cstring>
#include "io/FileStream.h"
#include "platform/system/CriticalSection.h"

namespace {

platform::CriticalSection gLock;
char gLastFailed[kFilePathCapacity] = {};

void CopyText(char* out, uint32_t size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

void NoteFailedFile(const char* path) {
  // Null and empty paths are ignored, so an empty buffer always means no failure since the last
  // clear.
  if (path == nullptr || path[0] == '\0') return;
  platform::ScopedLock guard(gLock);
  CopyText(gLastFailed, sizeof(gLastFailed), path);
}

bool GetLastFailedFile(char* out, uint32_t size) {
  platform::ScopedLock guard(gLock);
  CopyText(out, size, gLastFailed);
  return gLastFailed[0] != '\0';
}

void ClearFailedFiles() {
  platform::ScopedLock guard(gLock);
  gLastFailed[0] = '\0';
}
