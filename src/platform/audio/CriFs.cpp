/*
 * Provides host-file readers plus the generic file manager and whole-file loader built on
 * CriFsReader. HostReader finishes each request inside the call, so its status is already final
 * when polled. CriFsManager creates and opens readers through its factory and destroys them the
 * same way. CriFsLoader polls one reader from its open to a single read into the caller's buffer.
 */
#include "platform/audio/CriFs.h"

#include <string>

#include "platform/system/HostFile.h"

namespace platform {

namespace {

// A host file opened by game path (see HostPath.h), read at once on every request.
class HostReader : public CriFsReader {
 public:
  ~HostReader() override { Close(); }

  // Reopening closes any earlier file first. The status is kComplete only when the file's size can
  // be read, and a new file drops any earlier restriction.
  void Open(const char* path) override {
    Close();
    path_ = path != nullptr ? path : "";
    file_ = path != nullptr ? OpenHostFile(path, FileAccess::kRead) : kInvalidFile;
    const int64_t size = file_ != kInvalidFile ? HostFileSize(file_) : -1;
    status_ = size >= 0 ? kComplete : kError;
    fileSize_ = size >= 0 ? static_cast<uint64_t>(size) : 0;
    base_ = 0;
    size_ = fileSize_;
    position_ = 0;
  }
  bool IsOpen() const override { return file_ != kInvalidFile && status_ != kError; }

  void Restrict(uint64_t base, uint64_t size) override {
    if (base == 0 && size == 0) {
      base_ = 0;
      size_ = fileSize_;
    } else {
      base_ = base;
      size_ = size;
    }
    position_ = 0;
  }

  void Seek(uint64_t position) override { position_ = position; }

  void Read(void* buffer, uint64_t size) override {
    readSize_ = 0;
    // A read must lie inside the restricted window and fit the host call's 32-bit size: with size_
    // 100 and position 90, a 20-byte read fails. A short read sets kError but still advances the
    // position by the bytes that arrived.
    if (file_ == kInvalidFile || position_ > size_ || size > size_ - position_ ||
        size > 0xFFFFFFFFu) {
      status_ = kError;
      return;
    }
    const int64_t got =
        ReadHostFileAt(file_, buffer, static_cast<uint32_t>(size), base_ + position_);
    readSize_ = got > 0 ? static_cast<uint64_t>(got) : 0;
    position_ += readSize_;
    status_ = got >= 0 && readSize_ == size ? kComplete : kError;
  }

  Status GetStatus() override { return status_; }
  uint64_t GetReadSize() const override { return readSize_; }
  uint64_t GetFileSize() const override { return size_; }
  void Stop() override {}
  const char* GetPath() const override { return path_.c_str(); }

 private:
  void Close() {
    if (file_ != kInvalidFile) CloseHostFile(file_);
    file_ = kInvalidFile;
  }

  std::string path_;
  int file_ = kInvalidFile;
  uint64_t fileSize_ = 0;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t readSize_ = 0;
  Status status_ = kIdle;
};

class HostFactory : public CriFsReaderFactory {
 public:
  CriFsReader* CreateReader() override { return new HostReader(); }
  void DestroyReader(CriFsReader* reader) override { delete reader; }
};

}  // namespace

// A single factory shared by every caller for the life of the program.
CriFsReaderFactory* HostReaderFactory() {
  static HostFactory factory;
  return &factory;
}

// Opens an unrestricted reader, so the size is the whole file's. The reader is closed whether or
// not the file opened.
bool CriFsManager::GetFileSize(const char* path, uint64_t* size) {
  CriFsReader* reader = OpenFile(path);
  if (reader == nullptr) return false;
  const bool open = reader->GetStatus() == CriFsReader::kComplete && reader->IsOpen();
  *size = open ? reader->GetFileSize() : 0;
  CloseFile(reader);
  return open;
}

CriFsReader* CriFsManager::OpenFile(const char* path) {
  if (factory_ == nullptr || path == nullptr) return nullptr;
  CriFsReader* reader = factory_->CreateReader();
  if (reader != nullptr) reader->Open(path);
  return reader;
}

void CriFsManager::CloseFile(CriFsReader* reader) {
  if (reader != nullptr) factory_->DestroyReader(reader);
}

CriFsLoader::~CriFsLoader() { Stop(); }

// A finished or failed load may be replaced; the earlier reader is closed first.
bool CriFsLoader::Load(CriFsManager* manager, const char* path, void* buffer, uint64_t size) {
  if (status_ == 1 || manager == nullptr) return false;
  Stop();
  manager_ = manager;
  reader_ = manager->OpenFile(path);
  if (reader_ == nullptr) {
    status_ = 3;
    return false;
  }
  buffer_ = buffer;
  size_ = size;
  reading_ = false;
  status_ = 1;
  GetStatus();
  return true;
}

// Once the open completes, one read of size_ bytes is issued and the status is checked again at
// once, so with host readers a load reaches 2 within Load itself. A reader error at either stage
// gives 3.
int32_t CriFsLoader::GetStatus() {
  if (status_ != 1) return status_;
  const CriFsReader::Status status = reader_->GetStatus();
  if (status == CriFsReader::kError) {
    status_ = 3;
  } else if (status == CriFsReader::kComplete && !reading_) {
    reading_ = true;
    reader_->Read(buffer_, size_);
    return GetStatus();
  } else if (status == CriFsReader::kComplete) {
    status_ = 2;
  }
  return status_;
}

void CriFsLoader::Stop() {
  if (reader_ != nullptr) {
    reader_->Stop();
    manager_->CloseFile(reader_);
  }
  reader_ = nullptr;
  // Only a running load falls back to 0; a complete or failed status can still be read after Stop.
  if (status_ == 1) status_ = 0;
}

}  // namespace platform
