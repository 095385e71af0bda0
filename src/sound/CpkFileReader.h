#pragma once
// Reads one entry of a mounted CPK archive, found by path or by "CPKID:" number. A stored entry
// is read straight from the archive through an inner kit reader restricted to the entry; a
// LAYLA-compressed entry (stored size below extracted size) is read whole into a buffer of the
// extracted size and decompressed there on the manager's decompression job before it is read.
#include <cstdint>

#include "platform/audio/CriFs.h"

namespace platform {
class CriHeap;
}
class CriCpkCore;
class CriFsDecompressor;

// What an entry reader needs of its CPK manager.
struct CpkArchiveRef {
  CriCpkCore* core;
  CriFsDecompressor* decompressor;
  const char* prefix;  // joined before every path; may be empty
  platform::CriHeap* heap;
};

class CpkFileReader : public platform::CriFsReader {
 public:
  enum OpenState : int32_t {
    kOpenNone = 0,
    kOpenWaiting = 1,
    kOpenDecompressing = 2,
    kOpenDone = 3,
    kOpenError = -1,
  };
  enum StepResult : int32_t { kStepBusy = 1, kStepDone = 2, kStepError = 4 };
  static constexpr uint32_t kMaxPath = 260;

  explicit CpkFileReader(const CpkArchiveRef& archive) : archive_(archive) {}
  ~CpkFileReader() override;

  // For a name: the extracted size; for a "CPKID:" path: 1 when the entry is compressed, 0 when
  // not. On failure the last error as it stood (0 when none), which then becomes -1.
  int64_t OpenEntry(const char* path);
  int32_t ExecuteOpen();
  int32_t GetOpenState() const { return openState_; }
  int32_t GetLastError() const { return lastError_; }
  uint32_t GetStoredSize() const { return storedSize_; }
  uint32_t GetExtractedSize() const { return extractedSize_; }
  // Entries are not memory images: always fails with a kit message.
  bool GetMemoryImage(const void** data, uint64_t* size);

  void Open(const char* path) override { OpenEntry(path); }
  bool IsOpen() const override { return openState_ == kOpenDone; }
  void Restrict(uint64_t base, uint64_t size) override;
  void Seek(uint64_t position) override;
  void Read(void* buffer, uint64_t size) override;
  Status GetStatus() override;
  uint64_t GetReadSize() const override { return readSize_; }
  uint64_t GetFileSize() const override { return windowSize_; }
  void Stop() override;
  const char* GetPath() const override { return path_; }

 private:
  bool Fail();
  void Close();
  bool Compressed() const { return storedSize_ < extractedSize_; }

  CpkArchiveRef archive_;
  platform::CriFsReader* inner_ = nullptr;
  uint8_t* buffer_ = nullptr;  // a compressed entry, decompressed in place
  char path_[kMaxPath + 1] = {};
  uint32_t storedSize_ = 0;
  uint32_t extractedSize_ = 0;
  uint64_t position_ = 0;     // entry position in the archive's file
  uint64_t windowBase_ = 0;   // restriction inside the entry
  uint64_t windowSize_ = 0;
  uint64_t readAt_ = 0;
  uint64_t readSize_ = 0;
  Status readStatus_ = kIdle;
  int32_t openState_ = kOpenNone;
  int32_t lastError_ = 0;
};
