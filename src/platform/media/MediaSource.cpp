/*
 * Implements the two movie byte sources. A host file is sized once when it opens and then read at
 * positions through the host file calls. A memory block is copied out directly.
 */
#include "platform/media/MediaSource.h"

#include <cstring>

#include "platform/system/HostFile.h"

namespace platform {

bool FileMediaSource::Open(const char* gamePath) {
  // Closing first lets a second Open release the file already held.
  Close();
  file_ = OpenHostFile(gamePath, FileAccess::kRead);
  if (file_ == kInvalidFile) return false;
  size_ = HostFileSize(file_);
  if (size_ < 0) {
    Close();
    return false;
  }
  return true;
}

void FileMediaSource::Close() {
  if (file_ != kInvalidFile) CloseHostFile(file_);
  file_ = kInvalidFile;
  size_ = 0;
}

int64_t FileMediaSource::ReadAt(void* buffer, uint32_t size, uint64_t offset) {
  if (file_ == kInvalidFile) return -1;
  return ReadHostFileAt(file_, buffer, size, offset);
}

int64_t MemoryMediaSource::ReadAt(void* buffer, uint32_t size, uint64_t offset) {
  if (offset >= size_) return 0;
  const uint64_t left = size_ - offset;
  // Copies at most what is left past the offset: size_ 100, offset 90 and size 32 leave 10, so 10
  // bytes are copied.
  const uint32_t count = left < size ? static_cast<uint32_t>(left) : size;
  std::memcpy(buffer, data_ + offset, count);
  return count;
}

}  // namespace platform
