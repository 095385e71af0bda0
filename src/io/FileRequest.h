#pragma once
// The handle of an asynchronous read or write: made by FileSystem::OpenRead or OpenWrite, served
// by the loader thread, and given back by Close. Status, size and data are those of the file the
// loader attached to it.
#include <atomic>

#include "io/FileStream.h"

class FileSystem;
class SharedFile;

class FileRequest : public FileStream {
 public:
  // Both queue a close command; the owner must not use the request afterwards.
  void Release() override { Close(); }
  int32_t Close() override;
  int32_t LoadSync(const char*, uint32_t) override { return 0; }
  int32_t SaveSync(const char*, const void*, uint32_t) override { return 0; }
  void* GetData() const override;
  int32_t GetSize() const override;
  const char* GetPath() const override { return path_; }
  int32_t GetStatus() const override;

 private:
  friend class FileSystem;

  FileSystem* owner_ = nullptr;
  // Written by the loader thread, read by the owner.
  std::atomic<SharedFile*> file_{nullptr};
  char path_[kFilePathCapacity] = {};
  uint32_t flags_ = kFileClosedFlags;
  const void* data_ = nullptr;  // writes
  uint32_t size_ = 0;
  bool inUse_ = false;
  bool linked_ = false;  // in the service list
  FileRequest* previous_ = nullptr;
  FileRequest* next_ = nullptr;
};
