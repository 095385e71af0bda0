#pragma once
// A pooled File of the FileSystem with a count of the requests that share it.
#include "io/File.h"

class SharedFile : public File {
 public:
  // Pool entries are never deleted: releasing one drops a reference, as Close does.
  void Release() override { Close(); }
  int32_t LoadSync(const char*, uint32_t) override { return 0; }
  int32_t SaveSync(const char*, const void*, uint32_t) override { return 0; }
  // Drops one reference; the last one closes the file and frees its buffer. 1.
  int32_t Close() override;

  // Opens for the first request: one reference, status 3 (or 0x81000000 when the open failed).
  void OpenShared(const char* path, uint32_t flags);
  void AddReference() { ++references_; }
  int32_t GetReferences() const { return references_; }

 private:
  int32_t references_ = 0;
};
