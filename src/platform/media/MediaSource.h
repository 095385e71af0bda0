#pragma once
// The bytes of a movie as the media reader pulls them: a host file named by its game path, or a
// block of memory (tests, fuzzing). Reads are positioned, so the reader may seek freely.
#include <cstdint>

namespace platform {

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // Bytes copied at the offset (fewer at the end), 0 at or past the end, -1 on failure.
  virtual int64_t ReadAt(void* buffer, uint32_t size, uint64_t offset) = 0;
  virtual int64_t Size() const = 0;
};

// A file under the data tree, opened by its game path.
class FileMediaSource : public MediaSource {
 public:
  FileMediaSource() = default;
  ~FileMediaSource() override { Close(); }
  FileMediaSource(const FileMediaSource&) = delete;
  FileMediaSource& operator=(const FileMediaSource&) = delete;

  // False when the file is missing or cannot be read.
  bool Open(const char* gamePath);
  void Close();
  int64_t ReadAt(void* buffer, uint32_t size, uint64_t offset) override;
  int64_t Size() const override { return size_; }

 private:
  int file_ = -1;
  int64_t size_ = 0;
};

// Bytes the caller keeps alive while the source is used.
class MemoryMediaSource : public MediaSource {
 public:
  MemoryMediaSource(const void* data, uint64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  int64_t ReadAt(void* buffer, uint32_t size, uint64_t offset) override;
  int64_t Size() const override { return static_cast<int64_t>(size_); }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

}  // namespace platform
