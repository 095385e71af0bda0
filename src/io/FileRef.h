#pragma once
// A reference-counted file slot shared by the loaders of battle data. The first acquisition
// opens the file, either as a File read at once on the calling thread (synchronous) or as a
// request of the FileSystem's loader thread; later acquisitions only count.
#include <cstdint>

#include "io/FileStream.h"

class FileRef {
 public:
  FileRef() = default;
  // Releases the file object.
  ~FileRef();
  FileRef(const FileRef&) = delete;
  FileRef& operator=(const FileRef&) = delete;

  // A slot whose file failed is opened again (the count is kept).
  // The new reference count, or -1 when the file cannot be opened (the synchronous read failed,
  // or the loader thread had no free request); the slot then stays empty.
  int32_t Acquire(const char* path, int32_t synchronous, uint32_t flags);
  // Not forced: a count of 2 or more drops by one, else it becomes 0. Forced: it becomes 0. At 0
  // the file object is released and the slot emptied.
  void Release(bool forced);
  // True when the slot holds a file whose status is 6.
  bool IsLoaded() const;
  // True when the slot holds a file whose load ended in an error status (negative).
  bool HasFailed() const;

  FileStream* GetFile() const { return file_; }
  int32_t GetReferences() const { return references_; }
  // The loaded data and its size (null and -1 until loaded).
  const void* GetData() const;
  int32_t GetSize() const;

 private:
  FileStream* file_ = nullptr;
  int32_t references_ = 0;
};
