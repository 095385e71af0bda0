/*
 * Lets game code read host files through the kit's reader interface. A game path with backslashes
 * and any letter case is mapped to a real host file, and each request opens that file and reads it
 * synchronously. CriFsManager makes and frees readers through a factory. CriFsLoader drives one
 * reader through a small status machine: 0 idle, 1 loading, 2 done, 3 failed.
 */
#include "platform/CriFs.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

// Game paths use backslashes and any letter case; each part of the path is matched against
// the folder's entries ignoring case when the exact name is not there.
std::string ResolveHostPath(const char* gamePath) {
  std::string path(gamePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // The exact path is tried first, so the directory scan below only runs when the name's case
  // differs from the file on disk.
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
    return path;
  }
  // An absolute path keeps its leading "/". A relative path is resolved from ".".
  std::string resolved = path.size() > 0 && path[0] == '/' ? "/" : "";
  size_t start = resolved.size();
  // The loop ends once start passes the end of the text, so the final part after the last slash is
  // also processed.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    // Empty parts come from a leading slash or from doubled separators, and they add nothing to
    // the result.
    if (part.empty()) continue;
    // When no entry matches, or the folder cannot be opened, the part is kept as written. The open
    // then fails later.
    std::string match = part;
    if (DIR* folder = opendir(resolved.empty() ? "." : resolved.c_str())) {
      while (dirent* entry = readdir(folder)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
          match = entry->d_name;
          break;
        }
      }
      closedir(folder);
    }
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    resolved += match;
  }
  return resolved;
}

// A host file read at once on every request.
class HostReader : public CriFsReader {
 public:
  ~HostReader() override { Close(); }

  void Open(const char* path) override {
    Close();
    path_ = path != nullptr ? path : "";
    file_ = std::fopen(ResolveHostPath(path_.c_str()).c_str(), "rb");
    // The status is set to error first, so every early return below leaves the reader failed, and
    // IsOpen reports false.
    status_ = kError;
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_END) != 0) return;
    const long size = std::ftell(file_);
    if (size < 0) return;
    fileSize_ = static_cast<uint64_t>(size);
    base_ = 0;
    size_ = fileSize_;
    position_ = 0;
    status_ = kComplete;
  }
  bool IsOpen() const override { return file_ != nullptr && status_ != kError; }

  // Base 0 with size 0 restores the whole file. Any other pair makes later reads relative to base,
  // within size bytes. Either way, reading starts again at offset 0.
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
    // The checks keep the read inside the window without unsigned wraparound. position_ is tested
    // against size_ before size_ - position_ is computed.
    if (file_ == nullptr || position_ > size_ || size > size_ - position_ ||
        base_ + position_ > fileSize_ ||
        std::fseek(file_, static_cast<long>(base_ + position_), SEEK_SET) != 0) {
      status_ = kError;
      return;
    }
    readSize_ = std::fread(buffer, 1, size, file_);
    position_ += readSize_;
    // A short read, such as end of file inside the window, counts as failure, even though the
    // bytes read are kept.
    status_ = readSize_ == size ? kComplete : kError;
  }

  Status GetStatus() override { return status_; }
  uint64_t GetReadSize() const override { return readSize_; }
  // Returns the size of the current window, not of the host file.
  uint64_t GetFileSize() const override { return size_; }
  void Stop() override {}
  const char* GetPath() const override { return path_.c_str(); }

 private:
  void Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }

  std::string path_;
  FILE* file_ = nullptr;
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

CriFsReaderFactory* HostReaderFactory() {
  // One factory for the whole process, created on the first call.
  static HostFactory factory;
  return &factory;
}

bool CriFsManager::GetFileSize(const char* path, uint64_t* size) {
  CriFsReader* reader = OpenFile(path);
  if (reader == nullptr) return false;
  // A reader that was created but failed to open still counts as failure. Its size is reported as
  // 0, and it is freed.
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

bool CriFsLoader::Load(CriFsManager* manager, const char* path, void* buffer, uint64_t size) {
  // Refused while a load is in progress (status 1). A finished or failed loader can start a new
  // load.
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
  // With a reader that completes as soon as it opens, as the host reader does, this call already
  // issues the read. So Load returns with status 2 or 3.
  GetStatus();
  return true;
}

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
  // Only an unfinished load drops back to idle. A done or failed status stays readable after Stop.
  if (status_ == 1) status_ = 0;
}

}  // namespace platform
