/*
 * Presents one entry of a mounted CPK archive as a kit file reader. OpenEntry resolves the path
 * against the archive core, by name or by "CPKID:" number. It then opens an inner reader
 * restricted to the entry's bytes. Stored entries are then read through that inner reader.
 * Compressed entries are first read whole into buffer_ and decoded there. Polling GetStatus drives
 * ExecuteOpen through the waiting and decompressing states, and Read is refused until the open
 * state reaches done. Close undoes all of this and runs again before each open.
 */
#include "sound/CpkFileReader.h"

#include <cstring>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "sound/CriCpkCore.h"
#include "sound/CriFsDecompressor.h"

using platform::KitError;

CpkFileReader::~CpkFileReader() { Close(); }

void CpkFileReader::Close() {
  // A decode still running writes into the buffer, and a streamed voice closes its reader under
  // the renderer's lock: the decode keeps the buffer and frees it when it ends, never waited for.
  if (openState_ == kOpenDecompressing && archive_.decompressor != nullptr && buffer_ != nullptr) {
    archive_.decompressor->Abandon(buffer_, archive_.heap);
    buffer_ = nullptr;
  }
  if (inner_ != nullptr) {
    inner_->Stop();
    archive_.core->GetReaderFactory()->DestroyReader(inner_);
    inner_ = nullptr;
  }
  // Reached only when no decode took the buffer: either the entry was never compressed, or its
  // decode had already finished or failed.
  if (buffer_ != nullptr) archive_.heap->Free(buffer_);
  buffer_ = nullptr;
  openState_ = kOpenNone;
}

bool CpkFileReader::Fail() {
  openState_ = kOpenError;
  return false;
}

int64_t CpkFileReader::OpenEntry(const char* path) {
  Close();
  // Returns the last error as it stood before the call, marking it -1 if it was still 0, and
  // leaves the reader in the error state.
  auto failure = [this]() -> int64_t {
    const int32_t previous = lastError_;
    if (lastError_ == 0) lastError_ = -1;
    openState_ = kOpenError;
    return previous;
  };
  CriCpkCore* core = archive_.core;
  if (core == nullptr || !core->IsReady()) {
    KitError("E2007111510:Inside file is opened before CPK file is mounted.");
    return failure();
  }
  const char* prefix = archive_.prefix != nullptr ? archive_.prefix : "";
  const size_t prefixLength = std::strlen(prefix);
  // A separator is added only when the prefix is non-empty and does not already end in a slash.
  // For example, prefix "bgm" and path "a.adx" join to "bgm/a.adx", 9 bytes against the 260
  // allowed.
  const bool separator =
      prefixLength > 0 && prefix[prefixLength - 1] != '/' && prefix[prefixLength - 1] != '\\';
  if (path == nullptr ||
      prefixLength + (separator ? 1 : 0) + std::strlen(path) > kMaxPath) {
    return failure();
  }
  std::strcpy(path_, prefix);
  if (separator) std::strcat(path_, "/");
  std::strcat(path_, path);

  CpkFileInfo info;
  // An ID path is looked up through the ID tables, while any other path goes through a name search
  // of the table of contents.
  const int64_t id = ParseCpkId(path_);
  if (id >= 0) {
    if (!core->FindFileById(&info, static_cast<uint32_t>(id))) {
      KitError("E2007061101:Invalidate file ID.");
      return failure();
    }
  } else if (!core->FindFileByName(&info, path_)) {
    KitError("E2007021501:\"%s\" not found in CPK file \"%s\".", path_, core->GetFileName());
    return failure();
  }
  storedSize_ = info.storedSize;
  extractedSize_ = info.extractedSize;
  position_ = info.position;
  windowBase_ = 0;
  // The window starts as the whole extracted entry, and Restrict narrows it later.
  windowSize_ = extractedSize_;
  readAt_ = 0;
  readStatus_ = kComplete;

  inner_ = core->GetReaderFactory()->CreateReader();
  if (inner_ == nullptr) return failure();
  inner_->Open(core->GetFileName());
  // The inner reader sees only the stored bytes of this entry.
  inner_->Restrict(position_, storedSize_);
  if (Compressed()) {
    // The buffer is sized for the extracted data. The stored bytes go at its start, and the decode
    // expands them in place.
    buffer_ = static_cast<uint8_t*>(archive_.heap->Alloc(extractedSize_, "CpkFileReader", 32));
    if (buffer_ == nullptr) return failure();
    inner_->Read(buffer_, storedSize_);
    openState_ = kOpenWaiting;
  } else {
    openState_ = kOpenDone;
  }
  if (id >= 0) return Compressed() ? 1 : 0;
  return extractedSize_;
}

int32_t CpkFileReader::ExecuteOpen() {
  switch (openState_) {
    case kOpenWaiting: {
      // Only a version-2 archive may have its compressed entries decoded. Stored entries never
      // reach this state.
      if (archive_.core->GetHeader().version != 2) {
        KitError("E200706270:This CPK file is not supported.");
        Fail();
        return kStepError;
      }
      const Status read = inner_->GetStatus();
      if (read == kError || archive_.decompressor == nullptr) {
        Fail();
        return kStepError;
      }
      // If the decompressor is busy with another entry or refuses to start, the state stays
      // waiting and the start is retried on the next poll.
      if (read == kComplete && archive_.decompressor->IsBusy() == 0 &&
          archive_.decompressor->Start(buffer_, storedSize_, extractedSize_) == 0) {
        openState_ = kOpenDecompressing;
      }
      return kStepBusy;
    }
    case kOpenDecompressing: {
      if (archive_.decompressor->IsBusy() == 1) return kStepBusy;
      int64_t result = 0;
      // A decode that produced less than the whole entry is as much a failure as one that
      // reported an error.
      if (!archive_.decompressor->TakeResult(buffer_, &result) || result != extractedSize_) {
        Fail();
        return kStepError;
      }
      openState_ = kOpenDone;
      return kStepBusy;
    }
    case kOpenDone:
      return kStepDone;
    case kOpenError:
      return kStepError;
    default:
      return kStepBusy;
  }
}

bool CpkFileReader::GetMemoryImage(const void** data, uint64_t* size) {
  KitError("E2007030550:This interface is available only on memory file system.");
  *data = nullptr;
  *size = 0;
  return false;
}

void CpkFileReader::Restrict(uint64_t base, uint64_t size) {
  if (base == 0 && size == 0) {
    windowBase_ = 0;
    windowSize_ = extractedSize_;
  } else {
    // Both base and size are clamped to the entry. For example, with an extracted size of 100, a
    // base of 150 becomes 100 and leaves a window of 0 bytes.
    windowBase_ = base < extractedSize_ ? base : extractedSize_;
    const uint64_t room = extractedSize_ - windowBase_;
    windowSize_ = size < room ? size : room;
  }
  readAt_ = 0;
  // A compressed entry is served from buffer_, so only a stored entry passes the window on to the
  // inner reader.
  if (inner_ != nullptr && !Compressed()) inner_->Restrict(position_ + windowBase_, windowSize_);
}

void CpkFileReader::Seek(uint64_t position) {
  readAt_ = position;
  if (inner_ != nullptr && !Compressed()) inner_->Seek(position);
}

void CpkFileReader::Read(void* buffer, uint64_t size) {
  readSize_ = 0;
  if (openState_ != kOpenDone) {
    readStatus_ = kError;
    return;
  }
  if (!Compressed()) {
    inner_->Read(buffer, size);
    readStatus_ = inner_->GetStatus();
    readSize_ = inner_->GetReadSize();
    readAt_ += readSize_;
    return;
  }
  // readAt_ is checked first so that the subtraction cannot wrap. For example, with a window of
  // 100, readAt_ at 90 and a size of 20, the read fails because 20 exceeds the 10 bytes left.
  if (readAt_ > windowSize_ || size > windowSize_ - readAt_) {
    readStatus_ = kError;
    return;
  }
  if (size > 0) std::memcpy(buffer, buffer_ + windowBase_ + readAt_, size);
  readAt_ += size;
  readSize_ = size;
  readStatus_ = kComplete;
}

platform::CriFsReader::Status CpkFileReader::GetStatus() {
  // Polling status is what advances a pending open. No other call drives ExecuteOpen on its own.
  if (openState_ == kOpenWaiting || openState_ == kOpenDecompressing) {
    const int32_t step = ExecuteOpen();
    if (step == kStepError) return kError;
    if (openState_ != kOpenDone) return kBusy;
  }
  if (openState_ == kOpenError) return kError;
  if (openState_ == kOpenNone) return kIdle;
  // A stored entry's read may still be in flight in the inner reader, so its status is refreshed
  // from there.
  if (!Compressed() && readStatus_ == kBusy) readStatus_ = inner_->GetStatus();
  return readStatus_;
}

void CpkFileReader::Stop() {
  if (inner_ != nullptr) inner_->Stop();
}
