#pragma once
// A file read or written in steps: synchronously through LoadSync and SaveSync, or step by step
// by the loader thread of the FileSystem. Usable on one thread at a time; the status word is
// published with release ordering so that another thread that sees status 6 sees the data.
#include <atomic>
#include <cstdint>

#include "io/DataBlocks.h"
#include "io/FileStream.h"

struct FileInflate;

class File : public FileStream {
 public:
  File();
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Release() override;
  int32_t LoadSync(const char* path, uint32_t flags) override;
  // Closes the handle, frees the buffer and any decompression state, and resets every field; 1.
  int32_t Close() override;
  int32_t SaveSync(const char* path, const void* data, uint32_t size) override;
  void* GetData() const override;
  int32_t GetSize() const override;
  const char* GetPath() const override { return path_; }
  int32_t GetStatus() const override { return status_.load(std::memory_order_acquire); }

  // Opens the path (for writing with kFileWrite, else for reading) and keeps path and flags; 1,
  // or 0 with status 0x81000000. The first open sizes the file (detecting compression with
  // kFileDecompress) and gives status 2; an open of a sized file keeps size and decompression
  // state and gives status 3.
  int32_t Open(const char* path, uint32_t flags);
  void CloseHandle();
  bool HasHandle() const { return handle_ >= 0; }

  // One transfer step moving at most *budget bytes (no limit when budget is null); reports the
  // bytes moved (for a compressed file: produced) through budget and returns the status.
  int32_t ReadStep(uint32_t* budget);
  int32_t WriteStep(uint32_t* budget);

  // The caller's data that a write puts into the file; it is never copied or freed.
  void SetWriteSource(const void* data, uint32_t size);
  void SetStatus(int32_t status) { status_.store(status, std::memory_order_release); }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetTotalSize() const { return totalSize_; }
  uint32_t GetBytesDone() const { return bytesDone_; }

 protected:
  // Resets every field without closing anything.
  void Reset();

 private:
  bool EnsureBuffer();
  void FreeBuffer();
  // Compression: sniffing at open and one decompression step (FileInflate.cpp).
  int32_t DetectCompression();
  int32_t InflateStep(uint32_t* budget);
  void EndInflate();
  int32_t FailTransfer();

  char path_[kFilePathCapacity];
  int handle_;
  std::atomic<int32_t> status_;
  DataBlock buffer_;              // the file's own data block (reads)
  const uint8_t* writeSource_;    // the caller's data (writes)
  uint32_t flags_;
  uint32_t totalSize_;            // uncompressed size for compressed files
  uint32_t bytesDone_;
  FileInflate* inflate_;
};
