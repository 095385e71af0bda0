/*
 * Moves a file between the host and memory in steps: Open sizes the file, ReadStep allocates the
 * buffer on first use and reads at most a budget per call at the running offset, and WriteStep
 * writes from the caller's data the same way. Each step publishes a status that LoadSync and
 * SaveSync loop on. Compressed files go through InflateStep instead of the plain read, and Close
 * releases handle, buffer and inflate state before Reset.
 */
#include "io/File.h"

#include <cstring>

#include "io/FileFailures.h"

#include "platform/system/HostFile.h"
#include "platform/system/ProgramEnding.h"

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

void CopyPath(char* to, const char* from) {
  if (to == from) return;
  size_t length = from == nullptr ? 0 : std::strlen(from);
  // Over-long paths are cut to kFilePathCapacity - 1 characters so the terminator always fits.
  if (length > kFilePathCapacity - 1) length = kFilePathCapacity - 1;
  std::memmove(to, from, length);
  to[length] = 0;
}

}  // namespace

File::File() { Reset(); }

File::~File() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  File::Close();
}

void File::Reset() {
  path_[0] = 0;
  handle_ = platform::kInvalidFile;
  status_.store(kFileIdle, std::memory_order_relaxed);
  buffer_ = DataBlock{};
  writeSource_ = nullptr;
  flags_ = kFileClosedFlags;
  totalSize_ = 0;
  bytesDone_ = 0;
  inflate_ = nullptr;
}

void File::Release() { delete this; }

int32_t File::Close() {
  CloseHandle();
  FreeBuffer();
  EndInflate();
  Reset();
  return 1;
}

void File::CloseHandle() {
  platform::CloseHostFile(handle_);
  handle_ = platform::kInvalidFile;
}

int32_t File::Open(const char* path, uint32_t flags) {
  CloseHandle();
  CopyPath(path_, path);
  flags_ = flags;
  const bool writing = (flags & kFileWrite) != 0;
  handle_ = platform::OpenHostFile(path_, writing ? platform::FileAccess::kWrite
                                                  : platform::FileAccess::kRead);
  if (handle_ < 0) {
    flags_ &= ~kFileSized;
    if (!writing) NoteFailedFile(path_);
    SetStatus(kFileOpenFailed);
    return 0;
  }
  if (!writing && !(flags_ & kFileSized)) {
    // The host file size becomes the total only when decompression is not requested or no
    // compressed form is detected.
    if (!(flags_ & kFileDecompress) || !DetectCompression()) {
      totalSize_ = static_cast<uint32_t>(platform::HostFileSize(handle_));
    }
  }
  // kFileSized in the caller's flags marks a reopen, which keeps size and inflate state and is
  // ready at once (status 3); a first open marks itself sized and stops at status 2.
  if (flags_ & kFileSized) {
    SetStatus(kFileReady);
  } else {
    flags_ |= kFileSized;
    SetStatus(kFileOpened);
  }
  return 1;
}

int32_t File::LoadSync(const char* path, uint32_t flags) {
  Close();
  if (!Open(path, flags & 0xFFFF)) {
    Close();
    return 0;
  }
  SetStatus(kFileReady);
  int32_t status;
  do {
    // A null budget asks for all remaining bytes, so a plain file finishes in one step.
    status = ReadStep(nullptr);
  } while (status == kFileTransferring);
  if (status == kFileDone) {
    // Only the handle is closed on success; the buffer stays for GetData until Close.
    CloseHandle();
    return 1;
  }
  Close();
  return 0;
}

int32_t File::SaveSync(const char* path, const void* data, uint32_t size) {
  Close();
  if (!Open(path, kFileWrite)) {
    Close();
    return 0;
  }
  SetStatus(kFileReady);
  SetWriteSource(data, size);
  int32_t status;
  do {
    status = WriteStep(nullptr);
  } while (status == kFileTransferring);
  if (status == kFileDone) {
    CloseHandle();
    return 1;
  }
  Close();
  return 0;
}

void* File::GetData() const {
  if (GetStatus() != kFileDone) return nullptr;
  if (flags_ & kFileWrite) return const_cast<uint8_t*>(writeSource_);
  return DataBlockPointer(buffer_);
}

int32_t File::GetSize() const {
  const int32_t status = GetStatus();
  // Sizes are reported only from ready (3) through done (6): a file just opened at status 2 still
  // gives -1, as does a failed open (0x81000000, negative as int32).
  if (status < kFileReady || status > kFileDone) return -1;
  return static_cast<int32_t>(totalSize_);
}

void File::SetWriteSource(const void* data, uint32_t size) {
  writeSource_ = static_cast<const uint8_t*>(data);
  totalSize_ = size;
}

bool File::EnsureBuffer() {
  // A block kept by handle has no plain pointer: the handle says whether the block exists.
  if (DataBlockPointer(buffer_) != nullptr) return true;
  const uint32_t kind = flags_ & kFileBufferMask;
  if (kind == kFileBufferNone || kind == kFileBufferClosed) {
    // No buffer will ever come, so the transfer fails instead of waiting for good.
    SetStatus(kFileFailed);
    return false;
  }
  // A by-handle request falls back to a tagged block while the heap is not configured, and the
  // buffer kind bits are cleared.
  int heapKind = kind == kFileBufferByHandle ? 1 : 0;
  if (!DataHeapConfigured()) {
    heapKind = 0;
    flags_ &= ~kFileBufferMask;
  }
  // The path serves as the heap tag; a zero-size file still gets a one-byte block.
  if (!AllocDataBlock(path_, totalSize_, heapKind, &buffer_)) {
    SetStatus(kFileNoMemory);
    return false;
  }
  return true;
}

void File::FreeBuffer() {
  // Writes only forget the caller's data; the file's own block is given back.
  writeSource_ = nullptr;
  FreeDataBlock(&buffer_);
  // Marking the kind closed makes a later EnsureBuffer fail instead of allocating again.
  flags_ = (flags_ & ~kFileBufferMask) | kFileBufferClosed;
}

int32_t File::FailTransfer() {
  NoteFailedFile(path_);
  SetStatus(kFileFailed);
  return kFileFailed;
}

int32_t File::ReadStep(uint32_t* budget) {
  const uint32_t limit = budget != nullptr ? *budget : kNoLimit;
  // The budget is zeroed first so that every early return reports no bytes moved.
  if (budget != nullptr) *budget = 0;
  if (!EnsureBuffer()) {
    CloseHandle();
    return GetStatus();
  }
  SetStatus(kFileTransferring);
  if (inflate_ != nullptr) {
    uint32_t produced = limit;
    const int32_t status = InflateStep(&produced);
    if (budget != nullptr) *budget = produced;
    return status;
  }

  // Each step continues at bytesDone_ in both buffer and file; for example, a total of 10000 with
  // a budget of 4096 moves 4096, 4096, then 1808.
  const uint32_t left = totalSize_ - bytesDone_;
  const uint32_t want = left < limit ? left : limit;
  uint8_t* data = static_cast<uint8_t*>(DataBlockPointer(buffer_));
  const int64_t moved = platform::ReadHostFileAt(handle_, data + bytesDone_, want, bytesDone_);
  // A file that ends before its size would never complete: it fails like a failed read.
  if (moved != want) return FailTransfer();
  bytesDone_ += want;
  if (budget != nullptr) *budget = want;
  SetStatus(bytesDone_ < totalSize_ ? kFileTransferring : kFileDone);
  return GetStatus();
}

int32_t File::WriteStep(uint32_t* budget) {
  const uint32_t limit = budget != nullptr ? *budget : kNoLimit;
  if (budget != nullptr) *budget = 0;
  // Without SetWriteSource there is nothing to write, so the transfer fails and the path is noted.
  if (writeSource_ == nullptr) return FailTransfer();
  SetStatus(kFileTransferring);
  const uint32_t left = totalSize_ - bytesDone_;
  const uint32_t want = left < limit ? left : limit;
  const int64_t moved =
      platform::WriteHostFileAt(handle_, writeSource_ + bytesDone_, want, bytesDone_);
  if (moved != want) return FailTransfer();
  bytesDone_ += want;
  if (budget != nullptr) *budget = want;
  SetStatus(bytesDone_ < totalSize_ ? kFileTransferring : kFileDone);
  return GetStatus();
}
