/*
 * An in-memory file system for the kit. MemoryReaderFactory keeps blocks registered by path and
 * makes MemoryReaders that read them with the same window rules as host readers, plus an injected
 * failure point. live_ counts readers created and not yet destroyed.
 */
#include "platform/audio/CriFsMemory.h"

#include <cstring>

namespace platform {

namespace {

// Folds case and separators for ASCII only, and both strings must end together: "Se\A.adx" matches
// "se/a.adx", but "se/a" does not.
bool SamePath(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i];
    char y = b[i];
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

class MemoryReader : public CriFsReader {
 public:
  explicit MemoryReader(const MemoryReaderFactory& factory) : factory_(factory) {}

  void Open(const char* path) override {
    path_ = path != nullptr ? path : "";
    // file_ points into the factory's deque, which keeps element addresses on push_back, so later
    // AddFile calls leave it valid.
    file_ = path != nullptr ? factory_.Find(path) : nullptr;
    status_ = file_ != nullptr ? kComplete : kError;
    base_ = 0;
    size_ = file_ != nullptr ? file_->size : 0;
    position_ = 0;
  }
  bool IsOpen() const override { return file_ != nullptr; }
  void Restrict(uint64_t base, uint64_t size) override {
    if (file_ == nullptr) return;
    base_ = (base == 0 && size == 0) ? 0 : base;
    size_ = (base == 0 && size == 0) ? file_->size : size;
    position_ = 0;
  }
  void Seek(uint64_t position) override { position_ = position; }
  void Read(void* buffer, uint64_t size) override {
    readSize_ = 0;
    // Besides staying in the window, a read must fit inside the block and end no later than
    // failFrom: with failFrom 100, a 20-byte read at 90 fails while a 10-byte one succeeds.
    if (file_ == nullptr || position_ > size_ || size > size_ - position_ ||
        base_ > file_->size || base_ + position_ + size > file_->size ||
        base_ + position_ + size > file_->failFrom) {
      status_ = kError;
      return;
    }
    // An empty read may come with no buffer at all (an entry of size 0).
    if (size > 0) std::memcpy(buffer, file_->data + base_ + position_, size);
    position_ += size;
    readSize_ = size;
    status_ = kComplete;
  }
  Status GetStatus() override { return status_; }
  uint64_t GetReadSize() const override { return readSize_; }
  uint64_t GetFileSize() const override { return size_; }
  void Stop() override {}
  const char* GetPath() const override { return path_.c_str(); }

 private:
  const MemoryReaderFactory& factory_;
  const MemoryReaderFactory::File* file_ = nullptr;
  std::string path_;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t readSize_ = 0;
  Status status_ = kIdle;
};

}  // namespace

void MemoryReaderFactory::AddFile(const std::string& path, const void* data, uint64_t size) {
  // failFrom starts at UINT64_MAX, so reads do not fail until FailReadsFrom lowers it. Duplicate
  // paths are kept, and Find returns the first.
  files_.push_back({path, static_cast<const uint8_t*>(data), size, UINT64_MAX});
}

void MemoryReaderFactory::FailReadsFrom(const std::string& path, uint64_t position) {
  for (File& file : files_) {
    // Every registered entry whose path matches is changed, not just the first.
    if (SamePath(file.path, path.c_str())) file.failFrom = position;
  }
}

const MemoryReaderFactory::File* MemoryReaderFactory::Find(const char* path) const {
  for (const File& file : files_) {
    if (SamePath(file.path, path)) return &file;
  }
  return nullptr;
}

CriFsReader* MemoryReaderFactory::CreateReader() {
  ++live_;
  return new MemoryReader(*this);
}

void MemoryReaderFactory::DestroyReader(CriFsReader* reader) {
  if (reader == nullptr) return;
  --live_;
  delete reader;
}

}  // namespace platform
