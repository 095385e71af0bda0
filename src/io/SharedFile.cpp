/*
 * Pooled File shared by counted requests: OpenShared restarts the count at one; the last Close
 * closes it.
 */
#include "io/SharedFile.h"

int32_t SharedFile::Close() {
  if (references_ > 0) --references_;
  if (references_ == 0) File::Close();
  return 1;
}

void SharedFile::OpenShared(const char* path, uint32_t flags) {
  references_ = 1;
  if (Open(path, flags)) SetStatus(kFileReady);
}
