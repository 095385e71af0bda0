#include "io/FileRef.h"

#include <new>

#include "io/File.h"
#include "io/FileSystem.h"
#include "platform/system/ProgramEnding.h"

int32_t FileRef::Acquire(const char* path, int32_t synchronous, uint32_t flags) {
  // A file that failed to load is opened again by the next acquisition, so a request that was
  // refused once (a missing disc file, a full loader) can succeed later. The count is kept.
  if (HasFailed()) {
    file_->Release();
    file_ = nullptr;
    const int32_t kept = references_;
    references_ = 0;
    if (Acquire(path, synchronous, flags) < 0) return -1;
    references_ = kept;
  }
  if (references_ == 0) {
    if (synchronous != 0) {
      File* file = new (std::nothrow) File();
      if (file == nullptr) return -1;
      if (!file->LoadSync(path, flags)) {
        file->Release();
        return -1;
      }
      file_ = file;
    } else {
      // A full request pool is reported like a file that cannot be opened, so the owner may
      // ask again later instead of counting on a slot that never loads.
      file_ = FileSystem::Instance().OpenRead(path, flags);
      if (file_ == nullptr) return -1;
    }
  }
  return ++references_;
}

FileRef::~FileRef() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release(true);
}

void FileRef::Release(bool forced) {
  if (forced || references_ <= 1) {
    references_ = 0;
  } else {
    --references_;
  }
  if (references_ == 0 && file_ != nullptr) {
    file_->Release();
    file_ = nullptr;
  }
}

bool FileRef::IsLoaded() const { return file_ != nullptr && file_->GetStatus() == kFileDone; }

bool FileRef::HasFailed() const { return file_ != nullptr && file_->GetStatus() < 0; }

const void* FileRef::GetData() const { return IsLoaded() ? file_->GetData() : nullptr; }

int32_t FileRef::GetSize() const { return IsLoaded() ? file_->GetSize() : -1; }
